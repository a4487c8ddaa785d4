#include "server/session/current.h"
#include "server/values/oracle_functions.h"

namespace tarvik::server {

std::string nlsDateFormat() {
  const std::string& f = currentSessionContext()->nlsDateFormat;
  return f.empty() ? std::string("DD-MON-RR") : f;
}

}  // namespace tarvik::server
