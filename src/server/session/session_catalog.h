/*
 * Declares the adapter through which code that knows only the BinderCatalog interface reaches a
 * ServerSession. It keeps no state beyond a reference, so nothing is cached here and each call
 * asks again. The session is only forward declared, which is why the bodies that use it are in the
 * source file.
 */
#pragma once
// The session's side of the binder's catalog: its dictionary, its current
// schema and rights, its pending changes, and the seams other parts fill.

#include "server/sql/binder_catalog.h"

namespace tarvik::server {

class ServerSession;

class SessionCatalog final : public sql::BinderCatalog {
 public:
  explicit SessionCatalog(ServerSession& session) : s_(session) {}

  const std::string& currentSchema() const override;
  std::optional<ObjectInfo> resolveObject(const std::vector<std::string>& names, bool mustExist,
                                          std::string* link) override;
  std::optional<ObjectInfo> findObjectById(int64_t id) override;
  std::vector<ColumnInfo> columns(int64_t objectId) override;
  const Overlay* overlay(int64_t objectId) const override;
  const Overlay* pendingOverlay(int64_t objectId) const override;
  TableRead tableRead(const ObjectInfo& table) override;
  void checkAccess(const ObjectInfo& object, Access what) override;
  void compileView(const ObjectInfo& view) override;
  std::optional<std::string> viewText(int64_t viewId) override;
  std::vector<sql::TableUnderView> tablesUnderView(const ObjectInfo& view) override;
  std::vector<sql::DeclaredColumn> declaredColumns(const std::string& store) override;
  void describeUserType(const std::string& schema, const std::string& typeOwner, ColumnDesc& d) override;
  std::optional<types::UserType> findUserType(const std::string& qualified) override;
  std::vector<ColumnDesc> collectionColumns(const types::UserType& collection) override;
  ScanOrderInfo scanOrder(const ObjectInfo& table) override;
  std::string partitionFilter(const ObjectInfo& table, const std::string& name, bool sub) override;
  void resolveLink(const std::string& link) override;
  std::optional<FunctionBinding> resolveFunction(const std::vector<std::string>& names,
                                                 const std::vector<std::string>& argNames) override;

 private:
  // Private here, yet a call through a base that exposes it still lands here, as access is checked
  // against the static type. The body is a plain function pointer that can capture nothing, so its
  // state travels behind arg, which is handed on untouched.
  void runAsOwner(const std::string& owner, void (*body)(void*), void* arg) override;

  // Not owned: the session must outlive this object, and the reference cannot be pointed at
  // another session later.
  ServerSession& s_;
};

}  // namespace tarvik::server
