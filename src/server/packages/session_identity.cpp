#include <algorithm>

#include "server/packages/packages.h"
#include "server/session/server_session.h"

// DBMS_SESSION's client identifier and DBMS_APPLICATION_INFO's READ_
// procedures: what a session tells about itself, read back.

namespace tarvik::server::packages {

namespace {

std::string text(const Value& v) { return v.isNull() ? std::string() : v.raw(); }

Value textOrNull(const std::string& v) { return v.empty() ? Value() : Value::text(v); }

// The identifier is kept to its first 64 bytes, V$SESSION.CLIENT_IDENTIFIER's width.
void setIdentifier(ServerSession& s, const CallArgs& a) {
  a.check({"CLIENT_ID"});
  std::string id = text(a.value(0, "CLIENT_ID"));
  size_t n = std::min<size_t>(id.size(), 64);
  while (n > 0 && n < id.size() && (static_cast<unsigned char>(id[n]) & 0xC0) == 0x80) --n;
  s.context().clientIdentifier = id.substr(0, n);
  s.noteApplication();
}

void clearIdentifier(ServerSession& s, const CallArgs& a) {
  a.check({});
  s.context().clientIdentifier.clear();
  s.noteApplication();
}

void readModule(ServerSession& s, const CallArgs& a) {
  a.check({"MODULE_NAME", "ACTION_NAME"});
  a.set(0, "MODULE_NAME", textOrNull(s.context().module));
  a.set(1, "ACTION_NAME", textOrNull(s.context().action));
}

void readClientInfo(ServerSession& s, const CallArgs& a) {
  a.check({"CLIENT_INFO"});
  a.set(0, "CLIENT_INFO", textOrNull(s.context().clientInfo));
}

const NamedProcedure kSessionProcedures[] = {
    {"SET_IDENTIFIER", setIdentifier},
    {"CLEAR_IDENTIFIER", clearIdentifier},
};

const NamedProcedure kApplicationInfoProcedures[] = {
    {"READ_MODULE", readModule},
    {"READ_CLIENT_INFO", readClientInfo},
};

}  // namespace

void registerSessionIdentity() {
  registerProcedures("DBMS_SESSION", kSessionProcedures);
  registerProcedures("DBMS_APPLICATION_INFO", kApplicationInfoProcedures);
}

}  // namespace tarvik::server::packages
