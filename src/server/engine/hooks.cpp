#include "server/engine/hooks.h"

#include <map>
#include <mutex>

namespace tarvik::server {

namespace {
struct Hooks {
  std::map<std::string, DdlExecutor> ddl;
  std::optional<PlSqlExecutor> plsql;
  std::optional<AccessCheck> access;
  std::optional<LogonCheck> logon;
  std::optional<RowCheck> rows;
  std::optional<SpaceCheck> space;
  std::optional<TriggerFiring> triggers;
  std::vector<BootstrapStep> bootstrap;
  std::vector<ConnectionSetup> setups;
  std::optional<FunctionResolver> functions;
  std::optional<LinkResolver> links;
  std::optional<ScanOrder> scanOrder;
  std::optional<ViewCompiler> views;
  std::optional<PartitionSeam> partitions;
  std::optional<ChunkPause> chunkPause;
};
Hooks& hooks() {
  static Hooks h;
  return h;
}
}  // namespace

void registerDdlExecutor(const std::string& keyword, DdlExecutor fn) { hooks().ddl[keyword] = std::move(fn); }
const DdlExecutor* findDdlExecutor(const std::string& keyword) {
  auto it = hooks().ddl.find(keyword);
  return it == hooks().ddl.end() ? nullptr : &it->second;
}

void setPlSqlExecutor(PlSqlExecutor fn) {
  if (fn) hooks().plsql = std::move(fn);
  else hooks().plsql.reset();
}
const PlSqlExecutor* plSqlExecutor() { return hooks().plsql ? &*hooks().plsql : nullptr; }

void setAccessCheck(AccessCheck fn) {
  if (fn) hooks().access = std::move(fn);
  else hooks().access.reset();
}
void checkAccess(ServerSession& s, const ObjectInfo& object, Access what) {
  if (hooks().triggers && hooks().triggers->access) hooks().triggers->access(s, object);
  if (hooks().access) (*hooks().access)(s, object, what);
}

void setTriggerFiring(TriggerFiring fn) {
  if (fn.before || fn.after) hooks().triggers = std::move(fn);
  else hooks().triggers.reset();
}
const TriggerFiring* triggerFiring() { return hooks().triggers ? &*hooks().triggers : nullptr; }

void setRowCheck(RowCheck fn) {
  if (fn) hooks().rows = std::move(fn);
  else hooks().rows.reset();
}
const RowCheck* rowCheck() { return hooks().rows ? &*hooks().rows : nullptr; }

void setSpaceCheck(SpaceCheck fn) {
  if (fn) hooks().space = std::move(fn);
  else hooks().space.reset();
}
const SpaceCheck* spaceCheck() { return hooks().space ? &*hooks().space : nullptr; }

void setChunkPause(ChunkPause fn) {
  if (fn) hooks().chunkPause = std::move(fn);
  else hooks().chunkPause.reset();
}
const ChunkPause* chunkPause() { return hooks().chunkPause ? &*hooks().chunkPause : nullptr; }

void setLogonCheck(LogonCheck fn) {
  if (fn) hooks().logon = std::move(fn);
  else hooks().logon.reset();
}
LogonTerms checkLogon(sqlite3* db, const UserInfo& user, bool passwordOk) {
  return hooks().logon ? (*hooks().logon)(db, user, passwordOk) : LogonTerms{};
}

void registerBootstrapStep(BootstrapStep fn) { hooks().bootstrap.push_back(std::move(fn)); }
const std::vector<BootstrapStep>& bootstrapSteps() { return hooks().bootstrap; }

void registerConnectionSetup(ConnectionSetup fn) { hooks().setups.push_back(std::move(fn)); }
const std::vector<ConnectionSetup>& connectionSetups() { return hooks().setups; }

void setFunctionResolver(FunctionResolver fn) {
  if (fn) hooks().functions = std::move(fn);
  else hooks().functions.reset();
}
const FunctionResolver* functionResolver() { return hooks().functions ? &*hooks().functions : nullptr; }

void setScanOrder(ScanOrder fn) {
  if (fn) hooks().scanOrder = std::move(fn);
  else hooks().scanOrder.reset();
}
ScanOrderInfo scanOrder(ServerSession& s, const ObjectInfo& table) {
  return hooks().scanOrder ? (*hooks().scanOrder)(s, table) : ScanOrderInfo{};
}

void setPartitionSeam(PartitionSeam fn) {
  if (fn.filter || fn.route) hooks().partitions = std::move(fn);
  else hooks().partitions.reset();
}
const PartitionSeam* partitionSeam() { return hooks().partitions ? &*hooks().partitions : nullptr; }

void setLinkResolver(LinkResolver fn) {
  if (fn) hooks().links = std::move(fn);
  else hooks().links.reset();
}
const LinkResolver* linkResolver() { return hooks().links ? &*hooks().links : nullptr; }

void setViewCompiler(ViewCompiler fn) {
  if (fn) hooks().views = std::move(fn);
  else hooks().views.reset();
}
void compileViewOnUse(ServerSession& s, const ObjectInfo& view) {
  if (!hooks().views) throw OraError(4063, "view \"" + view.owner + "." + view.name + "\" has errors");
  (*hooks().views)(s, view);
}

}  // namespace tarvik::server
