#pragma once
// What DBMS_UTILITY's FORMAT_ERROR_STACK, FORMAT_ERROR_BACKTRACE and
// FORMAT_CALL_STACK read: the error a running handler handles, and the
// frames of the units running on this thread.

#include <optional>
#include <string>

#include "server/api.h"

namespace tarvik::server::plsql {

struct CallFrame;

// The error an exception handler runs for, as its handler entered: the
// error's own lines and the lines of the frames it passed on its way.
struct HandledError {
  std::string stack;      // "ORA-01403: no data found\n"
  std::string backtrace;  // "ORA-06512: at \"SCOTT.P\", line 3\nORA-06512: at line 2\n"
  const HandledError* outer = nullptr;
};

// Makes `e`, caught in `frame`, the handled error while the handler runs.
class HandlingError {
 public:
  HandlingError(const OraError& e, const CallFrame* frame);
  ~HandlingError();
  HandlingError(const HandlingError&) = delete;
  HandlingError& operator=(const HandlingError&) = delete;

 private:
  HandledError error_;
};

// The innermost running handler's error; null outside every handler.
const HandledError* handledError();

// The frames running on this thread in Oracle's call stack form, the
// innermost first.
std::string callStackText();

}  // namespace tarvik::server::plsql
