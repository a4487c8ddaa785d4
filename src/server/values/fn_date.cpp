// Date and timestamp functions.
#include "server/values/functions.h"

namespace tarvik::server::values {

void registerDateFunctions(Registrar&) {}

}  // namespace tarvik::server::values
