/*
 * Answers the binder's questions about names, columns, views and types on behalf of one session.
 * Most calls pass straight to the session or to helpers that take it, while view texts, the tables
 * under a view and a store's columns are read here with SQL on the session's connection. Partition
 * filters, links and functions go through seams fetched anew at each call, and each of those
 * methods decides for itself what an unfilled seam means.
 */
#include "server/session/session_catalog.h"

#include "server/engine/sqlite_util.h"
#include "server/session/rights.h"
#include "server/session/server_session.h"
#include "server/types/udt.h"

namespace tarvik::server {

const std::string& SessionCatalog::currentSchema() const { return s_.currentSchema(); }

std::optional<ObjectInfo> SessionCatalog::resolveObject(const std::vector<std::string>& names, bool mustExist,
                                                        std::string* link) {
  return s_.resolveObject(names, mustExist, link);
}

std::optional<ObjectInfo> SessionCatalog::findObjectById(int64_t id) { return s_.catalog().findObjectById(id); }

std::vector<ColumnInfo> SessionCatalog::columns(int64_t objectId) { return s_.objectColumns(objectId); }

const Overlay* SessionCatalog::overlay(int64_t objectId) const { return s_.overlay(objectId); }

const Overlay* SessionCatalog::pendingOverlay(int64_t objectId) const { return s_.pendingOverlay(objectId); }

TableRead SessionCatalog::tableRead(const ObjectInfo& table) { return s_.tableRead(table); }

// The server:: qualifier is needed: inside the class the plain name finds this member and hides
// the free function.
void SessionCatalog::checkAccess(const ObjectInfo& object, Access what) { server::checkAccess(s_, object, what); }

void SessionCatalog::compileView(const ObjectInfo& view) { compileViewOnUse(s_, view); }

std::optional<std::string> SessionCatalog::viewText(int64_t viewId) {
  Stmt s(s_.db(), "SELECT text FROM dd_view WHERE obj_id = ?");
  s.bind(1, viewId);
  // A view without a dd_view row gives nullopt, which callers can tell from a row whose text is
  // empty.
  if (!s.step()) return std::nullopt;
  return s.getText(0);
}

// Follows dependencies down from the view. With view V over synonym S over table T, V's row adds
// S, S's row adds T, and only T passes the final TYPE test. UNION drops pairs already found, so a
// shared or circular dependency still ends. Names behind a link are not followed.
std::vector<sql::TableUnderView> SessionCatalog::tablesUnderView(const ObjectInfo& view) {
  Stmt s(s_.db(),
         "WITH RECURSIVE under(owner, name) AS ("
         " SELECT ?1, ?2"
         " UNION SELECT d.referenced_owner, d.referenced_name FROM dd_dependency d"
         " JOIN under ON d.owner = under.owner AND d.name = under.name"
         " WHERE d.referenced_link_name IS NULL AND d.type IN ('VIEW', 'SYNONYM'))"
         " SELECT o.\"OBJ#\", o.TEMPORARY, o.STORE FROM under"
         " JOIN \"SYS.USER$\" u ON u.NAME = under.owner"
         " JOIN \"SYS.OBJ$\" o ON o.\"OWNER#\" = u.\"USER#\" AND o.NAME = under.name AND o.TYPE = 'TABLE'");
  s.bind(1, view.owner);
  s.bind(2, view.name);
  std::vector<sql::TableUnderView> tables;
  while (s.step()) tables.push_back({s.getInt(0), s.getText(1) == "Y", s.getText(2)});
  return tables;
}

std::vector<sql::DeclaredColumn> SessionCatalog::declaredColumns(const std::string& store) {
  Stmt s(s_.db(), "SELECT name, type FROM pragma_table_info(?)");
  s.bind(1, store);
  std::vector<sql::DeclaredColumn> cols;
  while (s.step()) cols.push_back({s.getText(0), s.getText(1)});
  return cols;
}

void SessionCatalog::describeUserType(const std::string& schema, const std::string& typeOwner, ColumnDesc& d) {
  types::describeUserType(s_.db(), schema, typeOwner, d);
}

std::optional<types::UserType> SessionCatalog::findUserType(const std::string& qualified) {
  return types::findUserType(s_.db(), qualified);
}

std::vector<ColumnDesc> SessionCatalog::collectionColumns(const types::UserType& collection) {
  return types::collectionColumns(s_.db(), collection);
}

ScanOrderInfo SessionCatalog::scanOrder(const ObjectInfo& table) { return s_.tableScanOrder(table); }

std::string SessionCatalog::partitionFilter(const ObjectInfo& table, const std::string& name, bool sub) {
  const PartitionSeam* parts = partitionSeam();
  // A missing seam and one without a filter end alike, so the caller gets a filter or an
  // exception.
  if (!parts || !parts->filter) throw OraError(14501, "object is not partitioned");
  return parts->filter(s_, table, name, sub);
}

void SessionCatalog::resolveLink(const std::string& link) {
  // With no resolver set this returns quietly, so returning does not prove that the link exists.
  if (const LinkResolver* lr = linkResolver()) (*lr)(s_, link);
}

std::optional<FunctionBinding> SessionCatalog::resolveFunction(const std::vector<std::string>& names,
                                                               const std::vector<std::string>& argNames) {
  const FunctionResolver* res = functionResolver();
  if (!res) return std::nullopt;
  return (*res)(s_, names, argNames);
}

void SessionCatalog::runAsOwner(const std::string& owner, void (*body)(void*), void* arg) {
  // Must stay a named local: it lives until the body returns or throws, where a temporary would be
  // gone before the body ran.
  Rights rights(s_, owner);
  body(arg);
}

}  // namespace tarvik::server
