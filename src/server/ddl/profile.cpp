// CREATE PROFILE, ALTER PROFILE and DROP PROFILE [CASCADE].

#include <algorithm>

#include "server/ddl/statements.h"
#include "server/engine/sqlite_util.h"

namespace tarvik::server::ddl {

namespace {

const char* const kResources[] = {
    "COMPOSITE_LIMIT", "SESSIONS_PER_USER", "CPU_PER_SESSION", "CPU_PER_CALL", "LOGICAL_READS_PER_SESSION",
    "LOGICAL_READS_PER_CALL", "IDLE_TIME", "CONNECT_TIME", "PRIVATE_SGA", "FAILED_LOGIN_ATTEMPTS",
    "PASSWORD_LIFE_TIME", "PASSWORD_REUSE_TIME", "PASSWORD_REUSE_MAX", "PASSWORD_VERIFY_FUNCTION",
    "PASSWORD_LOCK_TIME", "PASSWORD_GRACE_TIME"};
// The first kKernelResources are kernel limits, the rest password limits.
constexpr size_t kKernelResources = 9;

std::string limitValue(DdlParser& p, const std::string& resource) {
  if (p.acceptWord("UNLIMITED")) return "UNLIMITED";
  if (p.acceptWord("DEFAULT")) return "DEFAULT";
  if (p.acceptWord("NULL")) return "NULL";
  if (resource == "PASSWORD_VERIFY_FUNCTION") return p.p.parseName();
  if (resource == "PRIVATE_SGA") return std::to_string(p.size());
  return p.expressionText();
}

ProfileLimits parseLimits(DdlParser& p) {
  p.expectWord("LIMIT");
  ProfileLimits out;
  while (!p.p.atEnd() && !p.p.peekOp(";")) {
    std::string res = p.p.parseName();
    if (std::find(std::begin(kResources), std::end(kResources), res) == std::end(kResources))
      p.fail(2376, "invalid or redundant resource");
    out.push_back({res, limitValue(p, res)});
  }
  p.end();
  return out;
}

bool profileExists(Context& c, const std::string& name) {
  return exists(c, "SELECT 1 FROM dd_profile WHERE profile = ?1", {name});
}

void setLimits(Context& c, const std::string& name, const ProfileLimits& limits) {
  for (const auto& [res, value] : limits)
    exec(c, "UPDATE dd_profile SET lim = ?1 WHERE profile = ?2 AND resource_name = ?3", {value, name, res});
}

}  // namespace

std::unique_ptr<CreateProfile> parseCreateProfile(DdlParser& p) {
  auto s = std::make_unique<CreateProfile>();
  s->name = p.p.parseName();
  s->limits = parseLimits(p);
  return s;
}

void execute(Context& c, const CreateProfile& s) {
  c.require("CREATE PROFILE");
  if (profileExists(c, s.name)) throw OraError(2379, "profile " + s.name + " already exists");
  Atomic txn(c.db);
  for (size_t i = 0; i < std::size(kResources); ++i)
    exec(c, "INSERT INTO dd_profile VALUES (?1, ?2, ?3, 'DEFAULT')",
         {s.name, kResources[i], i < kKernelResources ? "KERNEL" : "PASSWORD"});
  setLimits(c, s.name, s.limits);
  txn.commit();
}

std::unique_ptr<AlterProfile> parseAlterProfile(DdlParser& p) {
  auto s = std::make_unique<AlterProfile>();
  s->name = p.p.parseName();
  s->limits = parseLimits(p);
  return s;
}

void execute(Context& c, const AlterProfile& s) {
  c.require("ALTER PROFILE");
  if (!profileExists(c, s.name)) throw OraError(2380, "profile " + s.name + " does not exist");
  Atomic txn(c.db);
  setLimits(c, s.name, s.limits);
  txn.commit();
}

std::unique_ptr<DropProfile> parseDropProfile(DdlParser& p) {
  auto s = std::make_unique<DropProfile>();
  s->name = p.p.parseName();
  s->cascade = p.acceptWord("CASCADE");
  p.end();
  return s;
}

void execute(Context& c, const DropProfile& s) {
  c.require("DROP PROFILE");
  if (!profileExists(c, s.name)) throw OraError(2380, "profile " + s.name + " does not exist");
  if (s.name == "DEFAULT") throw OraError(2381, "cannot drop PUBLIC_DEFAULT profile");
  if (!s.cascade && exists(c, "SELECT 1 FROM \"SYS.USER$\" WHERE PROFILE = ?1", {s.name}))
    throw OraError(2382, "profile " + s.name + " has users assigned, cannot drop without CASCADE");
  Atomic txn(c.db);
  exec(c, "UPDATE \"SYS.USER$\" SET PROFILE = 'DEFAULT' WHERE PROFILE = ?1", {s.name});
  exec(c, "DELETE FROM dd_profile WHERE profile = ?1", {s.name});
  txn.commit();
}

}  // namespace tarvik::server::ddl
