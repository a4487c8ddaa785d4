#include <sqlite3.h>

#include "server/dictionary/dictionary.h"
#include "server/security/privileges.h"
#include "server/session/change_log.h"
#include "server/session/current.h"

// SQL functions the dictionary views call: the current user and what it
// may see. They read the session running on this thread.

namespace tarvik::server::dictionary {

namespace {

std::string textArg(sqlite3_value* v) {
  const unsigned char* t = sqlite3_value_text(v);
  return t ? reinterpret_cast<const char*>(t) : std::string();
}

const std::string& currentUser() { return currentSessionContext()->user; }

std::shared_ptr<const security::PrivilegeSet> currentPrivileges(sqlite3_context* ctx) {
  return security::privilegesOf(sqlite3_context_db_handle(ctx), currentUser());
}

void fnUser(sqlite3_context* ctx, int, sqlite3_value**) {
  sqlite3_result_text(ctx, currentUser().c_str(), -1, SQLITE_TRANSIENT);
}

void fnNlsDateFormat(sqlite3_context* ctx, int, sqlite3_value**) {
  sqlite3_result_text(ctx, currentSessionContext()->nlsDateFormat.c_str(), -1, SQLITE_TRANSIENT);
}

template <typename F>
void guarded(sqlite3_context* ctx, F&& f) {
  try {
    f();
  } catch (const std::exception& e) {
    sqlite3_result_error(ctx, e.what(), -1);
  }
}

void fnCanSee(sqlite3_context* ctx, int, sqlite3_value** argv) {
  guarded(ctx, [&] {
    std::string owner = textArg(argv[0]);
    if (owner == currentUser() || owner == "PUBLIC") return sqlite3_result_int(ctx, 1);
    auto p = currentPrivileges(ctx);
    sqlite3_result_int(ctx, security::maySee(*p, owner, textArg(argv[1]), textArg(argv[2])) ? 1 : 0);
  });
}

void fnHasPriv(sqlite3_context* ctx, int, sqlite3_value** argv) {
  guarded(ctx, [&] { sqlite3_result_int(ctx, currentPrivileges(ctx)->has(textArg(argv[0])) ? 1 : 0); });
}

void fnEnabledGrantee(sqlite3_context* ctx, int, sqlite3_value** argv) {
  guarded(ctx, [&] { sqlite3_result_int(ctx, currentPrivileges(ctx)->reaches(textArg(argv[0])) ? 1 : 0); });
}

}  // namespace

}  // namespace tarvik::server::dictionary

namespace tarvik::server::packages {
void registerLogMinerFunctions(sqlite3* db);
}  // namespace tarvik::server::packages

namespace tarvik::server::dictionary {

void registerFunctions(sqlite3* db) {
  // Not deterministic: the answers depend on the session and the grants.
  const int flags = SQLITE_UTF8;
  sqlite3_create_function(db, "dd_user", 0, flags, nullptr, fnUser, nullptr, nullptr);
  // the log views' functions
  packages::registerLogMinerFunctions(db);
  registerScnFunctions(db);
  sqlite3_create_function(db, "dd_nls_date_format", 0, flags, nullptr, fnNlsDateFormat, nullptr, nullptr);
  sqlite3_create_function(db, "dd_can_see", 3, flags, nullptr, fnCanSee, nullptr, nullptr);
  sqlite3_create_function(db, "dd_has_priv", 1, flags, nullptr, fnHasPriv, nullptr, nullptr);
  sqlite3_create_function(db, "dd_is_enabled_grantee", 1, flags, nullptr, fnEnabledGrantee, nullptr, nullptr);
}

bool mayRead(sqlite3* db, const std::string& user, const ViewDef& view) {
  if (view.access == ViewAccess::Public) return true;
  return security::mayReadCatalog(*security::privilegesOf(db, user));
}

}  // namespace tarvik::server::dictionary
