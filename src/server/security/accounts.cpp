#include "server/security/accounts.h"

#include <sqlite3.h>

#include <cmath>

#include "server/api.h"
#include "server/engine/catalog.h"
#include "server/engine/sqlite_util.h"
#include "server/security/privileges.h"

namespace tarvik::server::security {

namespace {

std::string limitRow(sqlite3* db, const std::string& profile, const std::string& resource) {
  Stmt st(db, "SELECT lim FROM dd_profile WHERE profile = ?1 AND resource_name = ?2");
  st.bind(1, profile).bind(2, resource);
  return st.step() ? st.getText(0) : std::string("DEFAULT");
}

// Days since a stored local time; nullopt when there is none.
std::optional<double> daysSince(sqlite3* db, const std::string& when) {
  if (when.empty()) return std::nullopt;
  Stmt st(db, "SELECT julianday('now', 'localtime') - julianday(?1)");
  st.bind(1, when);
  if (!st.step() || st.isNull(0)) return std::nullopt;
  return sqlite3_column_double(st.raw(), 0);
}

std::string inDays(sqlite3* db, double days) {
  Stmt st(db, "SELECT strftime('%Y-%m-%d %H:%M:%S', julianday('now', 'localtime') + ?1)");
  sqlite3_bind_double(st.raw(), 1, days);
  st.step();
  return st.getText(0);
}

void setUserColumn(sqlite3* db, const std::string& user, const char* column, const std::string& value) {
  Stmt st(db, std::string("UPDATE \"SYS.USER$\" SET ") + column + " = ?1 WHERE NAME = ?2");
  if (value.empty()) st.bindNull(1);
  else st.bind(1, value);
  st.bind(2, user);
  st.run();
}

int64_t failedLogons(sqlite3* db, const std::string& user) {
  Stmt st(db, "SELECT failed FROM dd_logon_state WHERE username = ?1");
  st.bind(1, user);
  return st.step() ? st.getInt(0) : 0;
}

// One more failed logon, counted in the statement that reads the count:
// tries that arrive at once each add theirs.
int64_t countFailedLogon(sqlite3* db, const std::string& user) {
  Stmt st(db, "INSERT INTO dd_logon_state (username, failed) VALUES (?1, 1) "
              "ON CONFLICT (username) DO UPDATE SET failed = failed + 1 RETURNING failed");
  st.bind(1, user);
  st.step();
  const int64_t failed = st.getInt(0);
  st.reset();
  return failed;
}

void setFailedLogons(sqlite3* db, const std::string& user, int64_t n) {
  Stmt st(db, "INSERT INTO dd_logon_state (username, failed) VALUES (?1, ?2) "
              "ON CONFLICT (username) DO UPDATE SET failed = excluded.failed");
  st.bind(1, user).bind(2, n);
  st.run();
}

struct Status {
  std::string expiry;  // "", EXPIRED, EXPIRED(GRACE)
  std::string lock;    // "", LOCKED, LOCKED(TIMED)
};

Status splitStatus(const std::string& s) {
  Status r;
  if (s.find("EXPIRED(GRACE)") != std::string::npos) r.expiry = "EXPIRED(GRACE)";
  else if (s.find("EXPIRED") != std::string::npos) r.expiry = "EXPIRED";
  if (s.find("LOCKED(TIMED)") != std::string::npos) r.lock = "LOCKED(TIMED)";
  else if (s.find("LOCKED") != std::string::npos) r.lock = "LOCKED";
  return r;
}

std::string joinStatus(const Status& s) {
  if (s.expiry.empty() && s.lock.empty()) return "OPEN";
  if (s.expiry.empty()) return s.lock;
  if (s.lock.empty()) return s.expiry;
  return s.expiry + " & " + s.lock;
}

}  // namespace

std::string effectiveLimit(sqlite3* db, const std::string& profile, const std::string& resource) {
  std::string v = limitRow(db, profile.empty() ? "DEFAULT" : profile, resource);
  if (v == "DEFAULT") v = limitRow(db, "DEFAULT", resource);
  return v;
}

std::optional<double> numericLimit(sqlite3* db, const std::string& profile, const std::string& resource) {
  std::string v = effectiveLimit(db, profile, resource);
  if (v.empty() || v == "UNLIMITED" || v == "NULL" || v == "DEFAULT") return std::nullopt;
  try {
    return std::stod(v);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

namespace {

// The kernel limits of profiles hold only while RESOURCE_LIMIT is TRUE;
// the password limits always do.
bool resourceLimitsOn(sqlite3* db) {
  Stmt st(db, "SELECT value FROM dd_parameter WHERE name = 'resource_limit'");
  return st.step() && st.getText(0) == "TRUE";
}

// A wrong password: counted, and the account locked at the limit. The
// count, the status it is compared with and the lock are one write
// transaction, so tries of other sessions and processes wait for it and
// none is lost.
void lockAfterFailedLogon(sqlite3* db, const UserInfo& user) {
  WriteTxn txn(db);
  const int64_t failed = countFailedLogon(db, user.name);
  const auto limit = numericLimit(db, user.profile, "FAILED_LOGIN_ATTEMPTS");
  if (limit && static_cast<double>(failed) >= *limit) {
    Stmt st(db, "SELECT ACCOUNT_STATUS FROM \"SYS.USER$\" WHERE NAME = ?1");
    st.bind(1, user.name);
    Status status = splitStatus(st.step() ? st.getText(0) : std::string());
    st.reset();
    if (status.lock.empty()) {
      status.lock = "LOCKED(TIMED)";
      setUserColumn(db, user.name, "LOCK_DATE", nowText());
      setUserColumn(db, user.name, "ACCOUNT_STATUS", joinStatus(status));
    }
  }
  txn.commit();
}

}  // namespace

LogonTerms checkLogon(sqlite3* db, const UserInfo& user, bool passwordOk) {
  Stmt st(db, "SELECT ACCOUNT_STATUS, LOCK_DATE, EXPIRY_DATE, PTIME FROM \"SYS.USER$\" WHERE NAME = ?1");
  st.bind(1, user.name);
  if (!st.step()) return {};
  const std::string was = st.getText(0);
  Status status = splitStatus(was);
  const std::string lockDate = st.getText(1), expiryDate = st.getText(2), passwordTime = st.getText(3);
  st.reset();

  if (!passwordOk) {
    lockAfterFailedLogon(db, user);
    return {};
  }

  if (status.lock == "LOCKED(TIMED)") {
    auto lockTime = numericLimit(db, user.profile, "PASSWORD_LOCK_TIME");
    auto since = daysSince(db, lockDate);
    if (!lockTime || !since || *since < *lockTime) throw OraError(28000, "the account is locked");
    status.lock.clear();
    setUserColumn(db, user.name, "LOCK_DATE", "");
    setFailedLogons(db, user.name, 0);
  }
  if (status.lock == "LOCKED") throw OraError(28000, "the account is locked");
  if (!privilegesOf(db, user.name)->has("CREATE SESSION"))
    throw OraError(1045, "user " + user.name + " lacks CREATE SESSION privilege; logon denied");

  auto store = [&] {
    std::string now = joinStatus(status);
    if (now != was) setUserColumn(db, user.name, "ACCOUNT_STATUS", now);
  };
  std::optional<double> graceLeft;  // days
  if (status.expiry.empty()) {
    auto life = numericLimit(db, user.profile, "PASSWORD_LIFE_TIME");
    auto age = daysSince(db, passwordTime);
    if (life && age && *age >= *life) {
      // The first logon past the lifetime opens the grace period.
      auto grace = numericLimit(db, user.profile, "PASSWORD_GRACE_TIME");
      status.expiry = "EXPIRED(GRACE)";
      setUserColumn(db, user.name, "EXPIRY_DATE", grace ? inDays(db, *grace) : std::string());
      if (grace && *grace <= 0) status.expiry = "EXPIRED";
      graceLeft = grace;
    }
  } else if (status.expiry == "EXPIRED(GRACE)") {
    auto since = daysSince(db, expiryDate);
    if (since && *since >= 0) status.expiry = "EXPIRED";
    if (since) graceLeft = -*since;
  }
  if (status.expiry == "EXPIRED") {
    store();
    throw OraError(28001, "the password has expired");
  }

  const bool kernelLimits = resourceLimitsOn(db);
  if (auto most = kernelLimits ? numericLimit(db, user.profile, "SESSIONS_PER_USER") : std::nullopt) {
    Stmt n(db, "SELECT count(*) FROM \"SYS.SESSION$\" WHERE USERNAME = ?1 AND STATUS <> 'KILLED'");
    n.bind(1, user.name);
    n.step();
    if (static_cast<double>(n.getInt(0)) >= *most) {
      store();
      throw OraError(2391, "exceeded simultaneous SESSIONS_PER_USER limit");
    }
  }
  store();
  if (failedLogons(db, user.name) != 0) setFailedLogons(db, user.name, 0);
  LogonTerms terms;
  if (status.expiry == "EXPIRED(GRACE)" && graceLeft) {
    const auto days = static_cast<long long>(std::ceil(*graceLeft));
    terms.warning = OraError(28002, "the password will expire within " + std::to_string(days) + " days");
  }
  if (kernelLimits) {
    terms.idleMinutes = numericLimit(db, user.profile, "IDLE_TIME");
    terms.connectMinutes = numericLimit(db, user.profile, "CONNECT_TIME");
  }
  return terms;
}

void checkPasswordReuse(sqlite3* db, const std::string& user, const std::string& profile,
                        const std::string& password) {
  auto reuseTime = numericLimit(db, profile, "PASSWORD_REUSE_TIME");
  auto reuseMax = numericLimit(db, profile, "PASSWORD_REUSE_MAX");
  if (!reuseTime && !reuseMax) return;
  const std::string hash = passwordHash(user, password);
  // Newest first: the position tells how many changes came since.
  Stmt st(db, "SELECT password_hash, set_time FROM dd_password_history WHERE username = ?1 ORDER BY rowid DESC");
  st.bind(1, user);
  int64_t changesSince = 0;
  while (st.step()) {
    if (st.getText(0) == hash) {
      // With one limit set, the other unlimited, the password never comes back.
      bool timeOk = reuseTime && (daysSince(db, st.getText(1)).value_or(0) >= *reuseTime);
      bool countOk = reuseMax && static_cast<double>(changesSince) >= *reuseMax;
      bool allowed = reuseTime && reuseMax ? timeOk && countOk : false;
      if (!allowed) throw OraError(28007, "the password cannot be reused");
      return;
    }
    ++changesSince;
  }
}

void rememberPassword(sqlite3* db, const std::string& user, const std::string& password) {
  Stmt st(db, "INSERT INTO dd_password_history (username, password_hash, set_time) VALUES (?1, ?2, ?3)");
  st.bind(1, user).bind(2, passwordHash(user, password)).bind(3, nowText());
  st.run();
}

void forgetAccount(sqlite3* db, const std::string& user) {
  for (const char* sql : {"DELETE FROM dd_logon_state WHERE username = ?1",
                          "DELETE FROM dd_password_history WHERE username = ?1"}) {
    Stmt st(db, sql);
    st.bind(1, user);
    st.run();
  }
}

void checkQuota(sqlite3* db, const std::string& owner, const std::string& tablespace, int64_t moreBytes,
                bool newSegment) {
  if (owner == "SYS") return;
  // UNLIMITED TABLESPACE counts however it reaches the owner, whatever
  // roles the session that made the statement has enabled.
  {
    Stmt st(db, "WITH RECURSIVE g(name) AS (SELECT ?1 UNION SELECT 'PUBLIC' UNION SELECT r.granted_role "
                "FROM dd_role_priv r JOIN g ON r.grantee = g.name) "
                "SELECT 1 FROM dd_sys_priv WHERE privilege = 'UNLIMITED TABLESPACE' AND grantee IN g");
    st.bind(1, owner);
    if (st.step()) return;
  }
  Stmt q(db, "SELECT max_bytes FROM dd_quota WHERE username = ?1 AND tablespace_name = ?2");
  q.bind(1, owner).bind(2, tablespace);
  const bool hasQuota = q.step() && q.getInt(0) != 0;
  if (!hasQuota && newSegment) throw OraError(1950, "no privileges on tablespace '" + tablespace + "'");
  const int64_t most = hasQuota ? q.getInt(0) : 0;
  if (most < 0) return;
  // Dropped objects in the recycle bin give their space back before a
  // quota is exceeded, so they do not count here.
  Stmt used(db, "SELECT coalesce(sum(bytes), 0) FROM dd_segment WHERE owner = ?1 AND tablespace_name = ?2 "
                "AND segment_name NOT LIKE 'BIN$%'");
  used.bind(1, owner).bind(2, tablespace);
  used.step();
  if (used.getInt(0) + moreBytes > most)
    throw OraError(1536, "space quota exceeded for tablespace '" + tablespace + "'");
}

}  // namespace tarvik::server::security
