// Logon, the session registry and KILL SESSION.

#include <unistd.h>

#include <cctype>

#include "server/engine/instance.h"
#include "server/engine/sqlite_util.h"
#include "server/session/server_session.h"

namespace tarvik::server {

namespace {

std::string foldUser(const std::string& u) {
  if (u.size() >= 2 && u.front() == '"' && u.back() == '"') return u.substr(1, u.size() - 2);
  std::string r = u;
  for (auto& c : r) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return r;
}

// Enters the session into the registry: SID, \"SERIAL#\", AUDSID.
void registerSession(Instance& inst, ServerSession& s, const UserInfo& user, const ClientInfo& info) {
  std::lock_guard<std::mutex> g(inst.adminMutex());
  sqlite3* a = inst.admin();
  WriteTxn txn(a);
  Catalog c(a);
  int64_t serial = c.nextNumber("NEXT_SERIAL#", 1);
  int64_t audsid = c.nextNumber("NEXT_AUDSID", 100000);
  int64_t sid = 130;
  {
    Stmt used(a, "SELECT SID FROM \"SYS.SESSION$\" WHERE SID >= 130 ORDER BY SID");
    while (used.step()) {
      if (used.getInt(0) != sid) break;
      ++sid;
    }
  }
  std::string now = nowText();
  Stmt ins(a, "INSERT INTO \"SYS.SESSION$\"(SID, \"SERIAL#\", AUDSID, \"USER#\", USERNAME, SCHEMANAME, OSUSER, MACHINE, "
              "TERMINAL, PROGRAM, PROCESS, PID, TOKEN, TYPE, STATUS, LOGON_TIME, LAST_CALL, MODULE) "
              "VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?, 'USER', 'INACTIVE', ?, ?, ?)");
  ins.bind(1, sid).bind(2, serial).bind(3, audsid).bind(4, user.id).bind(5, user.name).bind(6, user.name);
  ins.bind(7, info.osUser).bind(8, info.machine).bind(9, info.terminal).bind(10, info.program);
  ins.bind(11, std::to_string(getpid())).bind(12, int64_t(getpid())).bind(13, inst.token());
  ins.bind(14, now).bind(15, now).bind(16, info.module.empty() ? info.program : info.module);
  ins.run();
  txn.commit();
  s.context().sid = static_cast<int>(sid);
  s.context().serial = static_cast<int>(serial);
  s.context().audsid = audsid;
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

// A session on an open instance; the password is checked unless empty
// `password` is passed with `trusted` (internal sessions, creation scripts).
std::unique_ptr<ServerSession> openSession(const std::shared_ptr<Instance>& inst, const std::string& userName,
                                           const std::string& password, const ClientInfo& rawInfo, bool trusted) {
  ClientInfo info = defaults(rawInfo);
  std::string user = foldUser(userName);
  sqlite3* db = inst->connect();
  try {
    Catalog c(db);
    auto u = c.findUser(user);
    if (!u || u->isRole || (!trusted && u->passwordHash != passwordHash(user, password)))
      throw OraError(1017, "invalid username/password; logon denied");
    if (!trusted) checkLogon(db, *u);
    auto s = std::make_unique<ServerSession>(inst, db, *u, info);
    db = nullptr;  // the session owns it now
    registerSession(*inst, *s, *u, info);
    inst->addSession(s.get());
    return s;
  } catch (...) {
    if (db) sqlite3_close(db);
    throw;
  }
}

std::unique_ptr<Session> logon(const std::string& alias, const std::string& user, const std::string& password,
                               const ClientInfo& info) {
  installExtensions();
  std::string service = resolveAlias(alias);
  auto inst = Instance::forService(service);
  return openSession(inst, user, password, info, false);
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

void killSession(ServerSession& caller, int sid, int serial) {
  if (sid == caller.sid() && serial == caller.serial()) throw OraError(27, "cannot kill current session");
  Instance& inst = caller.instance();
  {
    std::lock_guard<std::mutex> g(inst.adminMutex());
    sqlite3* a = inst.admin();
    WriteTxn txn(a);
    Stmt s(a, "UPDATE \"SYS.SESSION$\" SET STATUS = 'KILLED' WHERE SID = ? AND \"SERIAL#\" = ? AND TYPE = 'USER'");
    s.bind(1, int64_t(sid)).bind(2, int64_t(serial));
    s.run();
    if (sqlite3_changes(a) == 0) throw OraError(30, "User session ID does not exist.");
    // its transaction is rolled back: the pending rows were private, the locks go now
    Stmt l(a, "DELETE FROM \"SYS.LOCK$\" WHERE SID = ?");
    l.bind(1, int64_t(sid));
    l.run();
    txn.commit();
  }
  if (ServerSession* target = inst.findSession(sid)) target->cancel();
}

}  // namespace tarvik::server
