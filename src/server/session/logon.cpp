// Logon, the session registry and KILL SESSION.

#include <unistd.h>

#include <cctype>
#include <functional>

#include "server/engine/instance.h"
#include "server/logon_warning.h"
#include "server/engine/sqlite_util.h"
#include "server/jobs/job_queue.h"
#include "server/session/server_session.h"

namespace tarvik::server {

namespace {

std::string foldUser(const std::string& u) {
  if (u.size() >= 2 && u.front() == '"' && u.back() == '"') return u.substr(1, u.size() - 2);
  std::string r = u;
  for (auto& c : r) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return r;
}

// Enters the session into the registry: SID, SERIAL#, AUDSID.
void registerSession(Instance& inst, ServerSession& s, const UserInfo& user, const ClientInfo& info) {
  SessionLogon logon;
  logon.userId = user.id;
  logon.user = user.name;
  logon.osUser = info.osUser;
  logon.machine = info.machine;
  logon.terminal = info.terminal;
  logon.program = info.program;
  logon.module = info.module.empty() ? info.program : info.module;
  logon.token = inst.token();
  SessionRegistry::Entry e;
  try {
    e = inst.registry().enter(logon);
  } catch (const OraError&) {
    // entries of processes that died make room
    inst.cleanDeadSessions();
    e = inst.registry().enter(logon);
  }
  s.context().sid = e.sid;
  s.context().serial = e.serial;
  s.context().audsid = e.audsid;
}

ClientInfo defaults(ClientInfo info) {
  if (info.osUser.empty()) {
    const char* u = getenv("USER");
    info.osUser = u ? u : "oracle";
  }
  if (info.machine.empty()) {
    char host[256] = {0};
    gethostname(host, sizeof host - 1);
    info.machine = host;
  }
  if (info.terminal.empty()) info.terminal = "pts/0";
  return info;
}

}  // namespace

namespace {

using PasswordCheck = std::function<bool(const std::string& user, const std::string& storedHash)>;

std::unique_ptr<ServerSession> openChecked(const std::shared_ptr<Instance>& inst, const std::string& userName,
                                           const PasswordCheck& passwordMatches, const ClientInfo& rawInfo,
                                           bool trusted) {
  ClientInfo info = defaults(rawInfo);
  std::string user = foldUser(userName);
  sqlite3* db = inst->takeConnection();
  try {
    Catalog c(db);
    auto u = c.findUser(user);
    if (!u || u->isRole) throw OraError(1017, "invalid username/password; logon denied");
    LogonTerms terms;
    if (!trusted) {
      bool passwordOk = passwordMatches(user, u->passwordHash);
      terms = checkLogon(db, *u, passwordOk);
      if (!passwordOk) throw OraError(1017, "invalid username/password; logon denied");
    }
    auto s = std::make_unique<ServerSession>(inst, db, *u, info);
    s->setLogonTerms(std::move(terms));
    db = nullptr;  // the session owns it now
    registerSession(*inst, *s, *u, info);
    inst->addSession(s.get());
    return s;
  } catch (...) {
    inst->returnConnection(db);
    throw;
  }
}

}  // namespace

// A session on an open instance; the password is checked unless empty
// `password` is passed with `trusted` (internal sessions, creation scripts).
std::unique_ptr<ServerSession> openSession(const std::shared_ptr<Instance>& inst, const std::string& userName,
                                           const std::string& password, const ClientInfo& info, bool trusted) {
  return openChecked(
      inst, userName, [&](const std::string& user, const std::string& stored) { return stored == passwordHash(user, password); },
      info, trusted);
}

// A link made before links kept verifiers holds its password in clear: it
// still logs on.
std::unique_ptr<ServerSession> openLinkSession(const std::shared_ptr<Instance>& inst, const std::string& userName,
                                               const std::string& verifier, const ClientInfo& info, bool trusted) {
  return openChecked(
      inst, userName,
      [&](const std::string& user, const std::string& stored) {
        return stored == verifier || stored == passwordHash(user, verifier);
      },
      info, trusted);
}

std::optional<OraError> logonWarning(const Session& session) {
  const auto* s = dynamic_cast<const ServerSession*>(&session);
  return s ? s->logonWarning() : std::nullopt;
}

std::unique_ptr<Session> logon(const std::string& alias, const std::string& user, const std::string& password,
                               const ClientInfo& info) {
  installExtensions();
  std::string service = resolveAlias(alias);
  auto inst = Instance::forService(service);
  auto session = openSession(inst, user, password, info, false);
  jobs::noteOpenDatabase(inst);
  return session;
}

std::vector<std::string> runCreationScript(Instance& instance, const std::string& script) {
  std::vector<std::string> errors;
  auto inst = instance.shared_from_this();
  ClientInfo info;
  info.program = "tarvik";
  std::unique_ptr<ServerSession> s = openSession(inst, "SYS", "", info, true);
  for (const auto& stmt : splitScript(script)) {
    std::string head = stmt.substr(0, 8);
    for (auto& ch : head) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    if (head.rfind("CONNECT ", 0) == 0 || head.rfind("CONN ", 0) == 0) {
      std::string cred = stmt.substr(stmt.find(' ') + 1);
      size_t b = cred.find_first_not_of(' ');
      cred = cred.substr(b == std::string::npos ? 0 : b);
      size_t slash = cred.find('/');
      std::string user = cred.substr(0, slash);
      std::string pw = slash == std::string::npos ? std::string() : cred.substr(slash + 1);
      size_t at = pw.find('@');
      if (at != std::string::npos) pw.erase(at);
      size_t sp = pw.find(' ');
      if (sp != std::string::npos) pw.erase(sp);
      try {
        auto next = openSession(inst, user, pw, info, false);
        s->commitWork();
        s = std::move(next);
      } catch (const OraError& e) {
        errors.push_back(stmt + "\n" + e.what());
      }
      continue;
    }
    try {
      s->execute(stmt);
    } catch (const OraError& e) {
      errors.push_back(stmt.substr(0, 200) + "\n" + e.what());
    }
  }
  s->commitWork();
  return errors;
}

void killSession(ServerSession& caller, int sid, int serial, bool immediate) {
  if (sid == caller.sid() && serial == caller.serial()) throw OraError(27, "cannot kill current session");
  Instance& inst = caller.instance();
  bool inCall = false;
  for (const SessionRow& r : inst.registry().sessions())
    if (r.sid == sid && r.serial == serial) inCall = r.status == "ACTIVE";
  if (!inst.registry().kill(sid, serial)) throw OraError(30, "User session ID does not exist.");
  // its transaction is rolled back: the pending rows were private, the locks go now
  inst.locks().dropAll(sid);
  // a call of this process stops now; one of another process stops at its
  // next check, so the session is only marked for kill
  const bool here = inst.findSession(sid) != nullptr;
  inst.cancelSession(sid);
  if (inCall && !immediate && !here) throw OraError(31, "session marked for kill");
}

}  // namespace tarvik::server
