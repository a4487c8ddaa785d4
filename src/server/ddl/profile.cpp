// CREATE PROFILE, ALTER PROFILE and DROP PROFILE [CASCADE].

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <regex>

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

bool integerOnly(const std::string& resource) {
  return resource == "FAILED_LOGIN_ATTEMPTS" || resource == "PASSWORD_REUSE_MAX" ||
         std::find(std::begin(kResources), std::begin(kResources) + kKernelResources, resource) !=
             std::begin(kResources) + kKernelResources;
}

// A number, or a fraction of two numbers (1/24 of a day); nullopt for
// anything else.
std::optional<double> limitNumber(const std::string& text) {
  static const std::regex number(R"(\s*(\d+(\.\d*)?|\.\d+)\s*)");
  std::smatch m;
  size_t slash = text.find('/');
  std::string a = text.substr(0, slash), b = slash == std::string::npos ? "1" : text.substr(slash + 1);
  if (!std::regex_match(a, m, number) || !std::regex_match(b, m, number)) return std::nullopt;
  // strtod saturates where stod throws; a limit past what a whole number of
  // 63 bits holds is as invalid as any other bad value
  const double d = std::strtod(b.c_str(), nullptr);
  if (d == 0) return std::nullopt;
  const double v = std::strtod(a.c_str(), nullptr) / d;
  if (!(v < 9.2e18)) return std::nullopt;
  return v;
}

// The limit as DBA_PROFILES shows it: whole numbers as they are, fractions
// of days to ten places without a leading zero.
std::string limitText(double v) {
  if (v == static_cast<double>(static_cast<int64_t>(v))) return std::to_string(static_cast<int64_t>(v));
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.10f", v);
  std::string t = buf;
  while (t.back() == '0') t.pop_back();
  if (t.rfind("0.", 0) == 0) t.erase(0, 1);
  return t;
}

std::string limitValue(DdlParser& p, const std::string& resource) {
  if (p.acceptWord("UNLIMITED")) {
    if (resource == "PASSWORD_VERIFY_FUNCTION") p.fail(2377, "invalid resource limit");
    return "UNLIMITED";
  }
  if (p.acceptWord("DEFAULT")) return "DEFAULT";
  if (resource == "PASSWORD_VERIFY_FUNCTION") {
    if (p.acceptWord("NULL")) return "NULL";
    return p.p.parseName();
  }
  int64_t bytes = 0;
  std::string text;
  if (resource == "PRIVATE_SGA" && p.p.peek().kind == sql::TokenKind::Number) {
    bytes = p.size();
    text = std::to_string(bytes);
  } else {
    text = p.expressionText();
  }
  auto v = limitNumber(text);
  if (!v || *v <= 0 || (integerOnly(resource) && *v != static_cast<double>(static_cast<int64_t>(*v))))
    p.fail(2377, "invalid resource limit");
  return limitText(*v);
}

ProfileLimits parseLimits(DdlParser& p) {
  p.expectWord("LIMIT");
  ProfileLimits out;
  while (!p.p.atEnd() && !p.p.peekOp(";")) {
    std::string res = p.p.parseName();
    if (std::find(std::begin(kResources), std::end(kResources), res) == std::end(kResources) ||
        std::any_of(out.begin(), out.end(), [&](const auto& l) { return l.first == res; }))
      p.fail(2376, "invalid or redundant resource");
    out.push_back({res, limitValue(p, res)});
  }
  if (out.empty()) p.fail(2376, "invalid or redundant resource");
  p.end();
  return out;
}

// A verify function is a function of SYS's.
void checkVerifyFunction(Context& c, const ProfileLimits& limits) {
  for (const auto& [res, value] : limits)
    if (res == "PASSWORD_VERIFY_FUNCTION" && value != "NULL" && value != "DEFAULT" &&
        !exists(c, "SELECT 1 FROM dd_obj WHERE owner = 'SYS' AND name = ?1 AND type = 'FUNCTION'",
                {value}))
      throw OraError(7443, "function " + value + " not found");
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
  checkVerifyFunction(c, s.limits);
  Atomic txn(c.db);
  for (size_t i = 0; i < std::size(kResources); ++i)
    exec(c, "INSERT INTO dd_profile VALUES (?1, ?2, ?3, 'DEFAULT')",
         {s.name, kResources[i], i < kKernelResources ? "KERNEL" : "PASSWORD"});
  setLimits(c, s.name, s.limits);
  txn.commit();
}

std::unique_ptr<AlterProfile> parseAlterProfile(DdlParser& p) {
  auto s = std::make_unique<AlterProfile>();
  // The profile DEFAULT is altered by its keyword.
  s->name = p.acceptWord("DEFAULT") ? std::string("DEFAULT") : p.p.parseName();
  s->limits = parseLimits(p);
  return s;
}

void execute(Context& c, const AlterProfile& s) {
  c.require("ALTER PROFILE");
  if (!profileExists(c, s.name)) throw OraError(2380, "profile " + s.name + " does not exist");
  checkVerifyFunction(c, s.limits);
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
