#include <deque>

#include "server/packages/packages.h"
#include "server/session/server_session.h"
#include "server/values/oracle_functions.h"

// DBMS_OUTPUT: lines a session's PL/SQL writes while the buffer is
// enabled, read back by the client with GET_LINE / GET_LINES.

namespace tarvik::server::packages {

namespace {

class OutputBuffer : public SessionExtension {
 public:
  static OutputBuffer& of(ServerSession& s) {
    if (auto* e = dynamic_cast<OutputBuffer*>(s.extension("DBMS_OUTPUT"))) return *e;
    return static_cast<OutputBuffer&>(s.setExtension("DBMS_OUTPUT", std::make_unique<OutputBuffer>()));
  }
  bool enabled = false;
  std::deque<std::string> lines;
  std::string partial;  // PUT without NEW_LINE yet
};

// A number is written as Oracle converts it to text (TM9: .5, not 0.5).
std::string text(const Value& v) {
  if (v.kind() == Value::Kind::Number) return numberToOracleText(v.raw()).value_or(v.raw());
  return v.isNull() ? std::string() : v.raw();
}

// A BOOLEAN argument cannot be written out (PLS-00306 as the compiler says).
void noBoolean(const CallArgs& a, const char* call) {
  if (const CallArg* x = a.find(0, "A"); x && x->boolean)
    throw OraError(6550, std::string("line 1, column 7:\nPLS-00306: wrong number or types of arguments in call to '") +
                             call + "'");
}

}  // namespace

void registerOutput() {
  registerProcedure("DBMS_OUTPUT", "ENABLE", [](ServerSession& s, const CallArgs&) { OutputBuffer::of(s).enabled = true; });
  registerProcedure("DBMS_OUTPUT", "DISABLE", [](ServerSession& s, const CallArgs&) {
    auto& b = OutputBuffer::of(s);
    b.enabled = false;
    b.lines.clear();
    b.partial.clear();
  });
  registerProcedure("DBMS_OUTPUT", "PUT_LINE", [](ServerSession& s, const CallArgs& a) {
    noBoolean(a, "PUT_LINE");
    auto& b = OutputBuffer::of(s);
    if (!b.enabled) return;
    b.lines.push_back(b.partial + text(a.value(0, "A")));
    b.partial.clear();
  });
  registerProcedure("DBMS_OUTPUT", "PUT", [](ServerSession& s, const CallArgs& a) {
    noBoolean(a, "PUT");
    auto& b = OutputBuffer::of(s);
    if (b.enabled) b.partial += text(a.value(0, "A"));
  });
  registerProcedure("DBMS_OUTPUT", "NEW_LINE", [](ServerSession& s, const CallArgs&) {
    auto& b = OutputBuffer::of(s);
    if (!b.enabled) return;
    b.lines.push_back(b.partial);
    b.partial.clear();
  });
  // GET_LINE(line OUT, status OUT): status 0 with a line, 1 when none is left.
  registerProcedure("DBMS_OUTPUT", "GET_LINE", [](ServerSession& s, const CallArgs& a) {
    auto& b = OutputBuffer::of(s);
    if (b.lines.empty()) {
      a.set(0, "LINE", Value());
      a.set(1, "STATUS", Value::integer(1));
      return;
    }
    std::string line = b.lines.front();
    b.lines.pop_front();
    a.set(0, "LINE", line.empty() ? Value() : Value::text(line));
    a.set(1, "STATUS", Value::integer(0));
  });
}

}  // namespace tarvik::server::packages
