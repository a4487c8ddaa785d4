#include "server/session/session_catalog.h"

#include "server/session/rights.h"
#include "server/session/server_session.h"

namespace tarvik::server {

sqlite3* SessionCatalog::db() const { return s_.db(); }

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

void SessionCatalog::checkAccess(const ObjectInfo& object, Access what) { server::checkAccess(s_, object, what); }

void SessionCatalog::compileView(const ObjectInfo& view) { compileViewOnUse(s_, view); }

ScanOrderInfo SessionCatalog::scanOrder(const ObjectInfo& table) { return s_.tableScanOrder(table); }

std::string SessionCatalog::partitionFilter(const ObjectInfo& table, const std::string& name, bool sub) {
  const PartitionSeam* parts = partitionSeam();
  if (!parts || !parts->filter) throw OraError(14501, "object is not partitioned");
  return parts->filter(s_, table, name, sub);
}

void SessionCatalog::resolveLink(const std::string& link) {
  if (const LinkResolver* lr = linkResolver()) (*lr)(s_, link);
}

std::optional<FunctionBinding> SessionCatalog::resolveFunction(const std::vector<std::string>& names,
                                                               const std::vector<std::string>& argNames) {
  const FunctionResolver* res = functionResolver();
  if (!res) return std::nullopt;
  return (*res)(s_, names, argNames);
}

void SessionCatalog::runAsOwner(const std::string& owner, void (*body)(void*), void* arg) {
  Rights rights(s_, owner);
  body(arg);
}

}  // namespace tarvik::server
