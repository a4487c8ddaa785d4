#include "server/plsql/error_stack.h"

#include <cctype>
#include <cstdio>

#include "server/plsql/runner.h"

namespace tarvik::server::plsql {

namespace {

thread_local const HandledError* tHandled = nullptr;

// A unit's handle: fixed for the unit, as a library cache address would be.
std::string handle(const std::string& identity) {
  uint32_t h = 2166136261u;
  for (unsigned char c : identity) h = (h ^ c) * 16777619u;
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%08x", h | 0x20000000u);
  return buf;
}

}  // namespace

HandlingError::HandlingError(const OraError& e, const CallFrame* frame) {
  // The error's own lines, then the frames it left (ORA-06512 lines kept on
  // it as it passed them), then where it stands in the handler's frame.
  const std::string text = e.what();
  size_t at = 0;
  while (at <= text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    (line.rfind("ORA-06512: ", 0) == 0 ? error_.backtrace : error_.stack) += line + "\n";
    at = end + 1;
  }
  if (frame && frame->runner) error_.backtrace += stackLine(*frame) + "\n";
  error_.outer = tHandled;
  tHandled = &error_;
}

HandlingError::~HandlingError() { tHandled = error_.outer; }

const HandledError* handledError() { return tHandled; }

std::string callStackText() {
  std::string out = "----- PL/SQL Call Stack -----\n  object      line  object\n  handle    number  name\n";
  int depth = 0;
  for (const CallFrame* f = tTop; f; f = f->caller) ++depth;
  for (const CallFrame* f = tTop; f; f = f->caller, --depth) {
    if (!f->runner) continue;
    const Runner& r = *f->runner;
    std::string type = r.unitType();
    for (char& c : type) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::string name = r.unitName().empty() ? std::string("anonymous block")
                                            : type + " " + r.unitOwner() + "." + r.unitName();
    std::string identity = r.unitName().empty() ? "anonymous block " + std::to_string(depth)
                                                : r.unitOwner() + "." + r.unitName() + " " + r.unitType();
    char line[64];
    std::snprintf(line, sizeof line, "%10d  ", f->line());
    out += handle(identity) + line + name + "\n";
  }
  return out;
}

}  // namespace tarvik::server::plsql
