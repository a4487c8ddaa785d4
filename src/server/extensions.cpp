// Plugs the server's other parts into the engine, once per process. Each
// part offers one installation function in a header of its folder; the
// engine calls it when the header is there.

#include <mutex>

#include "server/engine/hooks.h"
#include "server/engine/instance.h"

#if __has_include("server/values/oracle_functions.h")
#include "server/values/oracle_functions.h"
#define TARVIK_SERVER_HAS_VALUES 1
#endif
#if __has_include("server/dictionary/install.h")
#include "server/dictionary/install.h"
#define TARVIK_SERVER_HAS_DICTIONARY 1
#endif

namespace tarvik::server {

void installExtensions() {
  static std::once_flag once;
  std::call_once(once, [] {
#ifdef TARVIK_SERVER_HAS_VALUES
    registerConnectionSetup([](sqlite3* db) { registerOracleFunctions(db); });
#endif
#ifdef TARVIK_SERVER_HAS_DICTIONARY
    dictionary::install();
#endif
  });
}

}  // namespace tarvik::server
