#include <sqlite3.h>

#include "server/dictionary/dictionary.h"
#include "server/engine/catalog.h"
#include "server/security/privileges.h"
#include "server/session/change_log.h"
#include "server/session/current.h"
#include "server/sql/parser.h"
#include "server/sql/token.h"
#include "server/sql/translator.h"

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

// The type of an index expression's hidden column (table owner, table,
// expression, field: 0 DATA_TYPE, 1 DATA_LENGTH, 2 DATA_PRECISION,
// 3 DATA_SCALE, 4 CHAR_LENGTH, 5 CHAR_USED). A descending key's column holds
// the key column's bytes inverted and closed by one byte more: RAW, one
// longer. Any other expression has the type it gives over the table's
// columns. NULL where the expression no longer binds.
void fnHiddenColumn(sqlite3_context* ctx, int, sqlite3_value** argv) {
  guarded(ctx, [&] {
    ServerSession* session = currentSessionContext()->session;
    Catalog catalog(sqlite3_context_db_handle(ctx));
    auto table = catalog.findObject(textArg(argv[0]), textArg(argv[1]));
    if (!session || !table) return sqlite3_result_null(ctx);
    const std::vector<ColumnInfo> cols = catalog.columns(table->id);
    const std::string expression = textArg(argv[2]);
    const int field = sqlite3_value_int(argv[3]);
    const auto tokens = sql::tokenize(expression);
    if (tokens.size() == 2 && tokens[0].isName()) {
      for (const auto& col : cols) {
        if (col.name != tokens[0].text) continue;
        if (field == 0) return sqlite3_result_text(ctx, "RAW", -1, SQLITE_STATIC);
        if (field == 1) return sqlite3_result_int64(ctx, col.length + 1);
        if (field == 4) return sqlite3_result_int(ctx, 0);
        return sqlite3_result_null(ctx);
      }
    }
    ColumnDesc d;
    try {
      sql::Parser parser(expression);
      auto e = parser.parseExpression();
      sql::Translator tr(session->binderCatalog(), nullptr, 0);
      d = tr.translateStandalone(*e, &cols).type;
    } catch (const OraError&) {
      return sqlite3_result_null(ctx);
    }
    const bool national = d.type == OraType::NVarchar2 || d.type == OraType::NChar;
    const bool text = national || d.type == OraType::Varchar2 || d.type == OraType::Char;
    switch (field) {
      case 0: {
        const std::string type = d.typeName == "NULL" ? "VARCHAR2" : d.typeName;
        return sqlite3_result_text(ctx, type.c_str(), -1, SQLITE_TRANSIENT);
      }
      case 1: return sqlite3_result_int64(ctx, national ? d.size * 2 : d.size);
      case 2: return d.precision ? sqlite3_result_int(ctx, d.precision) : sqlite3_result_null(ctx);
      case 3: return d.hasScale ? sqlite3_result_int(ctx, d.scale) : sqlite3_result_null(ctx);
      case 4: return sqlite3_result_int64(ctx, text ? d.size : 0);
      case 5:
        if (!text) return sqlite3_result_null(ctx);
        return sqlite3_result_text(ctx, national ? "C" : "B", -1, SQLITE_STATIC);
      default: return sqlite3_result_null(ctx);
    }
  });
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
  sqlite3_create_function(db, "dd_hidden_column", 4, flags, nullptr, fnHiddenColumn, nullptr, nullptr);
}

bool mayRead(sqlite3* db, const std::string& user, const ViewDef& view) {
  if (view.access == ViewAccess::Public) return true;
  auto privs = security::privilegesOf(db, user);
  if (security::mayReadCatalog(*privs)) return true;
  // a grant on the view itself opens it too
  return privs->hasOn("SYS", objectNameOf(view.name), "SELECT");
}

}  // namespace tarvik::server::dictionary
