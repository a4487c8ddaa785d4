#pragma once
// What the binder asks of the database while it resolves a statement's
// names: objects through synonyms, their columns, the right to use them, the
// transaction's pending changes, views' texts, user types and the functions
// the other parts supply. The session provides it (session/session_catalog.h);
// nothing else of the session reaches the binder, and the binder runs no SQL
// of its own.

#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "server/engine/catalog.h"
#include "server/engine/hooks.h"
#include "server/engine/stored_rows.h"
#include "server/types/udt.h"

namespace tarvik::server {
struct Overlay;
}

namespace tarvik::server::sql {

// A stored table a view reads, through the views and synonyms under it.
struct TableUnderView {
  int64_t id = 0;
  bool temporary = false;
  std::string store;
};

// A column as its stored object declares it, for an object the dictionary
// keeps no column rows for: its name and declared type text.
struct DeclaredColumn {
  std::string name;
  std::string type;
};

class BinderCatalog {
 public:
  // The owner of unqualified type names.
  virtual const std::string& currentSchema() const = 0;
  // [schema.]name through private and public synonyms: ORA-00942 when
  // nothing is found and `mustExist`, else nullopt. A synonym that points
  // over a link leaves the link in `link` (when given).
  virtual std::optional<ObjectInfo> resolveObject(const std::vector<std::string>& names, bool mustExist,
                                                  std::string* link) = 0;
  virtual std::optional<ObjectInfo> findObjectById(int64_t id) = 0;
  virtual std::vector<ColumnInfo> columns(int64_t objectId) = 0;
  // The transaction's changes to a table; null when it has none.
  virtual const Overlay* overlay(int64_t objectId) const = 0;
  // The same for a statement that makes what it needs to read them itself.
  virtual const Overlay* pendingOverlay(int64_t objectId) const { return overlay(objectId); }
  // How a statement reads a stored table's committed rows: with or without
  // other sessions' in-flight rows, and what told so. Without a lock file
  // to ask, as they are.
  virtual TableRead tableRead(const ObjectInfo& table) {
    TableRead r;
    r.obj = table.id;
    return r;
  }
  // Throws OraError when the user may not use the object so.
  virtual void checkAccess(const ObjectInfo& object, Access what) = 0;
  // Compiles an INVALID view before it is read (ORA-04063 when it fails).
  virtual void compileView(const ObjectInfo& view) = 0;
  // The view's query text; nullopt when the dictionary holds none.
  virtual std::optional<std::string> viewText(int64_t viewId) = 0;
  // The stored tables under a view (its dependencies, through views and
  // synonyms).
  virtual std::vector<TableUnderView> tablesUnderView(const ObjectInfo& view) = 0;
  // The columns a stored object declares itself (a view of the store's own).
  virtual std::vector<DeclaredColumn> declaredColumns(const std::string& store) = 0;
  // A column whose type is a user type, described for `schema`
  // (types::describeUserType); other descriptions stay as they are.
  virtual void describeUserType(const std::string& schema, const std::string& typeOwner, ColumnDesc& d) = 0;
  // A user type by "OWNER.NAME", and the columns TABLE() gives a collection.
  virtual std::optional<types::UserType> findUserType(const std::string& qualified) = 0;
  virtual std::vector<ColumnDesc> collectionColumns(const types::UserType& collection) = 0;
  virtual ScanOrderInfo scanOrder(const ObjectInfo& table) = 0;
  // The condition a partition's rows meet (ORA-14501 when tables have no
  // partitions here, ORA-02149 for an unknown name).
  virtual std::string partitionFilter(const ObjectInfo& table, const std::string& name, bool sub) = 0;
  // Looks the link up: an unknown one fails (ORA-02019).
  virtual void resolveLink(const std::string& link) = 0;
  // A function the builtins do not know; nullopt when nobody knows it.
  virtual std::optional<FunctionBinding> resolveFunction(const std::vector<std::string>& names,
                                                         const std::vector<std::string>& argNames) = 0;

  // Runs `body` with `owner`'s names and rights (a view's query).
  template <typename F>
  void asOwner(const std::string& owner, F&& body) {
    runAsOwner(owner, [](void* f) { (*static_cast<std::remove_reference_t<F>*>(f))(); }, &body);
  }

 protected:
  ~BinderCatalog() = default;
  virtual void runAsOwner(const std::string& owner, void (*body)(void*), void* arg) = 0;
};

}  // namespace tarvik::server::sql
