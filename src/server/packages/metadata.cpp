#include <sqlite3.h>

#include "server/engine/catalog.h"
#include "server/packages/metadata_ddl.h"
#include "server/security/privileges.h"
#include "server/engine/sqlite_util.h"
#include "server/packages/packages.h"
#include "server/plsql/block.h"
#include "server/session/current.h"
#include "server/session/server_session.h"

// DBMS_METADATA.GET_DDL: the DDL of an object, written from the dictionary.

namespace tarvik::server::packages {

namespace {

std::string q(const std::string& s) { return "\"" + s + "\""; }

std::string typeText(const ColumnInfo& c) {
  std::string t = c.dataType;
  if (t == "VARCHAR2" || t == "NVARCHAR2" || t == "CHAR" || t == "NCHAR")
    return t + "(" + std::to_string(c.charLength ? c.charLength : c.length) + (t[0] != 'N' && c.charUsed ? " CHAR" : "") + ")";
  if (t == "RAW") return t + "(" + std::to_string(c.length) + ")";
  if (t == "NUMBER" && c.precision >= 0)
    return t + "(" + std::to_string(c.precision) + "," + std::to_string(c.scale == kNoScale ? 0 : c.scale) + ")";
  if (t == "NUMBER" && c.scale != kNoScale) return "NUMBER(*," + std::to_string(c.scale) + ")";
  if (t == "FLOAT" && c.precision >= 0) return t + "(" + std::to_string(c.precision) + ")";
  return t;
}

std::string tableDdl(sqlite3* db, const ObjectInfo& o) {
  Catalog cat(db);
  std::string s = "\n  CREATE TABLE " + q(o.owner) + "." + q(o.name) + " \n   (";
  auto cols = cat.columns(o.id);
  for (size_t i = 0; i < cols.size(); ++i) {
    s += (i ? ", \n\t" : "\t") + q(cols[i].name) + " " + typeText(cols[i]);
    if (!cols[i].defaultText.empty()) s += " DEFAULT " + cols[i].defaultText;
    if (!cols[i].nullable) s += " NOT NULL ENABLE";
  }
  Stmt k(db, "SELECT constraint_name, constraint_type, search_condition, r_owner, r_constraint_name, delete_rule, "
             "status FROM dd_constraint WHERE owner = ?1 AND table_name = ?2 AND NOT (constraint_type = 'C' AND "
             "search_condition LIKE '\"%\" IS NOT NULL') ORDER BY constraint_type = 'C', constraint_type, constraint_name");
  k.bind(1, o.owner).bind(2, o.name);
  while (k.step()) {
    std::string name = k.getText(0), type = k.getText(1);
    auto colsOf = [&](const std::string& owner, const std::string& con) {
      Stmt cc(db, "SELECT column_name FROM dd_cons_column WHERE owner = ?1 AND constraint_name = ?2 ORDER BY position");
      cc.bind(1, owner).bind(2, con);
      std::string r;
      while (cc.step()) r += (r.empty() ? "" : ", ") + q(cc.getText(0));
      return r;
    };
    s += ", \n\t CONSTRAINT " + q(name) + " ";
    if (type == "P") s += "PRIMARY KEY (" + colsOf(o.owner, name) + ")";
    else if (type == "U") s += "UNIQUE (" + colsOf(o.owner, name) + ")";
    else if (type == "C") s += "CHECK (" + k.getText(2) + ")";
    else if (type == "R") {
      Stmt rt(db, "SELECT table_name FROM dd_constraint WHERE owner = ?1 AND constraint_name = ?2");
      rt.bind(1, k.getText(3)).bind(2, k.getText(4));
      std::string table = rt.step() ? rt.getText(0) : "";
      s += "FOREIGN KEY (" + colsOf(o.owner, name) + ")\n\t  REFERENCES " + q(k.getText(3)) + "." + q(table) + " (" +
           colsOf(k.getText(3), k.getText(4)) + ")";
      if (k.getText(5) != "NO ACTION") s += " ON DELETE " + k.getText(5);
    }
    s += k.getText(6) == "ENABLED" ? " ENABLE" : " DISABLE";
  }
  s += "\n   )";
  return s + segmentAttributes(db, "dd_table", o.id, true);
}

std::string sourceDdl(sqlite3* db, const std::string& owner, const std::string& name, const std::string& type) {
  Stmt st(db, "SELECT text FROM dd_source WHERE owner = ?1 AND name = ?2 AND type = ?3 ORDER BY line");
  st.bind(1, owner).bind(2, name).bind(3, type);
  std::string text;
  while (st.step()) text += st.getText(0);
  if (text.empty()) return {};
  return "\n  CREATE OR REPLACE " + text;
}

std::string toObjectType(std::string t) {
  for (auto& ch : t) ch = ch == '_' ? ' ' : static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  if (t == "DB LINK") return "DATABASE LINK";
  if (t == "PACKAGE SPEC") return "PACKAGE";
  if (t == "TYPE SPEC") return "TYPE";
  return t;
}

// The view's columns, as the server lists them for a view.
std::string viewColumns(sqlite3* db, const ObjectInfo& o) {
  std::string list;
  for (const auto& c : Catalog(db).columns(o.id)) list += (list.empty() ? "" : ", ") + q(c.name);
  return list.empty() ? std::string() : " (" + list + ")";
}

// Who may read an object's DDL: its owner, and whoever may read the
// dictionary's DBA_ views; anyone else is told there is no such object.
bool isSystemType(const std::string& type) {
  return type == "USER" || type == "ROLE" || type == "PROFILE" || type == "TABLESPACE" || type == "DIRECTORY" ||
         type == "CONTEXT";
}

bool mayReadDdl(sqlite3* db, const std::string& type, const std::string& name, const std::string& owner) {
  const std::string user = currentSessionContext()->user;
  if (user == "SYS") return true;
  if (type == "USER" ? name == user : owner == user && !isSystemType(type)) return true;
  return security::mayReadCatalog(*security::privilegesOf(db, user));
}

void fnGetDdl(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  auto arg = [&](int i) {
    const unsigned char* t = i < argc ? sqlite3_value_text(argv[i]) : nullptr;
    return t ? std::string(reinterpret_cast<const char*>(t)) : std::string();
  };
  try {
    std::string owner = argc > 2 && sqlite3_value_type(argv[2]) != SQLITE_NULL ? arg(2) : currentSessionContext()->user;
    sqlite3* db = sqlite3_context_db_handle(ctx);
    const std::string type = toObjectType(arg(0)), name = arg(1);
    if (!mayReadDdl(db, type, name, owner))
      throw OraError(31603, "object \"" + name + "\" of type " + type + " not found in schema \"" + owner + "\"");
    std::string ddl = objectDdl(db, type, name, owner);
    sqlite3_result_text(ctx, ddl.c_str(), static_cast<int>(ddl.size()), SQLITE_TRANSIENT);
  } catch (const OraError& e) {
    // An unknown type is named as it was passed.
    const std::string text = e.code() == 31600 ? OraError(31600, "invalid input value " + arg(0) +
                                                                     " for parameter OBJECT_TYPE in function GET_DDL")
                                                     .what()
                                               : e.what();
    sqlite3_result_error(ctx, text.c_str(), -1);
  } catch (const std::exception& e) {
    sqlite3_result_error(ctx, e.what(), -1);
  }
}

}  // namespace

std::string segmentAttributes(sqlite3* db, const char* table, int64_t objId, bool tableOptions) {
  Stmt t(db, std::string("SELECT tablespace_name, pct_free, pct_used, ini_trans, max_trans, initial_extent, "
                         "next_extent, min_extents, max_extents, pct_increase, freelists, freelist_groups, "
                         "buffer_pool, logging, compression FROM ") + table + " WHERE obj_id = ?1");
  t.bind(1, objId);
  if (!t.step() || t.isNull(0)) return {};
  std::string s = " PCTFREE " + t.getText(1) + " PCTUSED " + t.getText(2) + " INITRANS " + t.getText(3) +
                  " MAXTRANS " + t.getText(4);
  if (tableOptions)
    s += std::string(" ") + (t.getText(14) == "ENABLED" ? "COMPRESS" : "NOCOMPRESS") + " " +
         (t.getText(13) == "YES" ? "LOGGING" : "NOLOGGING");
  return s + "\n  STORAGE(INITIAL " + t.getText(5) + " NEXT " + t.getText(6) + " MINEXTENTS " + t.getText(7) +
         " MAXEXTENTS " + t.getText(8) + "\n  PCTINCREASE " + (t.isNull(9) ? "0" : t.getText(9)) + " FREELISTS " +
         (t.isNull(10) ? "1" : t.getText(10)) + " FREELIST GROUPS " + (t.isNull(11) ? "1" : t.getText(11)) +
         " BUFFER_POOL " + (t.isNull(12) ? "DEFAULT" : t.getText(12)) + ")\n  TABLESPACE " + q(t.getText(0));
}

std::string objectDdl(sqlite3* db, const std::string& type, const std::string& name, const std::string& owner) {
  Catalog cat(db);
  auto notFound = [&] {
    return OraError(31603, "object \"" + name + "\" of type " + type + " not found in schema \"" + owner + "\"");
  };
  if (type == "TABLE") {
    auto o = cat.findObject(owner, name);
    if (!o || o->type != "TABLE") throw notFound();
    return tableDdl(db, *o);
  }
  if (type == "VIEW") {
    Stmt st(db, "SELECT text, obj_id FROM dd_view WHERE owner = ?1 AND view_name = ?2");
    st.bind(1, owner).bind(2, name);
    if (!st.step()) throw notFound();
    ObjectInfo view;
    view.id = st.getInt(1);
    return "\n  CREATE OR REPLACE FORCE VIEW " + q(owner) + "." + q(name) + viewColumns(db, view) + " AS \n  " +
           st.getText(0);
  }
  if (type == "MATERIALIZED VIEW") {
    Stmt st(db, "SELECT query, obj_id, build_mode, refresh_method, refresh_mode, rewrite_enabled FROM dd_mview "
                "WHERE owner = ?1 AND mview_name = ?2");
    st.bind(1, owner).bind(2, name);
    if (!st.step()) throw notFound();
    ObjectInfo mview;
    mview.id = st.getInt(1);
    const std::string method = st.getText(3), mode = st.getText(4);
    const std::string refresh = method == "NEVER" ? "NEVER REFRESH" : "REFRESH " + method + " ON " + mode;
    return "\n  CREATE MATERIALIZED VIEW " + q(owner) + "." + q(name) + viewColumns(db, mview) + "\n  BUILD " +
           st.getText(2) + "\n  " + refresh + "\n  " + (st.getText(5) == "Y" ? "ENABLE" : "DISABLE") +
           " QUERY REWRITE\n  AS " + st.getText(0);
  }
  if (type == "PROCEDURE" || type == "FUNCTION" || type == "PACKAGE" || type == "PACKAGE BODY" || type == "TRIGGER" ||
      type == "TYPE" || type == "TYPE BODY") {
    std::string s = sourceDdl(db, owner, name, type);
    if (s.empty()) throw notFound();
    return s;
  }
  if (type == "SEQUENCE") {
    Stmt st(db, "SELECT min_value, max_value, increment_by, cycle_flag, order_flag, cache_size, last_number FROM "
                "dd_seq WHERE owner = ?1 AND sequence_name = ?2");
    st.bind(1, owner).bind(2, name);
    if (!st.step()) throw notFound();
    std::string cache = st.getInt(5) > 0 ? "CACHE " + st.getText(5) : "NOCACHE";
    return "\n   CREATE SEQUENCE  " + q(owner) + "." + q(name) + "  MINVALUE " + st.getText(0) + " MAXVALUE " +
           st.getText(1) + " INCREMENT BY " + st.getText(2) + " START WITH " + st.getText(6) + " " + cache + " " +
           (st.getText(4) == "Y" ? "ORDER" : "NOORDER") + "  " + (st.getText(3) == "Y" ? "CYCLE" : "NOCYCLE") + " ";
  }
  if (type == "SYNONYM") {
    Stmt st(db, "SELECT table_owner, table_name, db_link FROM dd_syn WHERE owner = ?1 AND synonym_name = ?2");
    st.bind(1, owner).bind(2, name);
    if (!st.step()) throw notFound();
    std::string target = (st.isNull(0) ? "" : q(st.getText(0)) + ".") + q(st.getText(1)) +
                         (st.isNull(2) ? "" : "@" + q(st.getText(2)));
    return "\n  CREATE OR REPLACE " + std::string(owner == "PUBLIC" ? "PUBLIC SYNONYM " + q(name)
                                                                     : "SYNONYM " + q(owner) + "." + q(name)) +
           " FOR " + target;
  }
  if (type == "INDEX") {
    Stmt st(db, "SELECT table_owner, table_name, uniqueness, index_type, tablespace_name FROM dd_index WHERE owner = ?1 "
                "AND index_name = ?2");
    st.bind(1, owner).bind(2, name);
    if (!st.step()) throw notFound();
    Stmt cs(db, "SELECT coalesce(column_expression, '\"' || column_name || '\"'), descend FROM dd_ind_column WHERE "
                "index_owner = ?1 AND index_name = ?2 ORDER BY column_position");
    cs.bind(1, owner).bind(2, name);
    std::string cols;
    while (cs.step()) cols += (cols.empty() ? "" : ", ") + cs.getText(0) + (cs.getText(1) == "DESC" ? " DESC" : "");
    std::string kind = st.getText(2) == "UNIQUE" ? "UNIQUE " : st.getText(3).find("BITMAP") != std::string::npos ? "BITMAP " : "";
    const bool reverse = st.getText(3).find("/REV") != std::string::npos;
    return "\n  CREATE " + kind + "INDEX " + q(owner) + "." + q(name) + " ON " + q(st.getText(0)) + "." +
           q(st.getText(1)) + " (" + cols + ") " + (reverse ? "REVERSE " : "") +
           (st.isNull(4) ? "" : "\n  TABLESPACE " + q(st.getText(4)));
  }
  if (auto ddl = systemObjectDdl(db, type, name, owner)) {
    if (ddl->empty()) throw notFound();
    return *ddl;
  }
  throw OraError(31600, "invalid input value " + type + " for parameter OBJECT_TYPE in function GET_DDL");
}

std::optional<FunctionBinding> logMinerConstant(const std::vector<std::string>& names);
void registerUtilityFunctions(sqlite3* db);
std::optional<FunctionBinding> resolveUtilityFunction(const std::vector<std::string>& names);

void registerSqlFunctions(sqlite3* db) {
  sqlite3_create_function(db, "dd_get_ddl", 2, SQLITE_UTF8, nullptr, fnGetDdl, nullptr, nullptr);
  sqlite3_create_function(db, "dd_get_ddl", 3, SQLITE_UTF8, nullptr, fnGetDdl, nullptr, nullptr);
  registerUtilityFunctions(db);
  plsql::registerSqlFunctions(db);
}

std::optional<FunctionBinding> resolveFunction(ServerSession& s, const std::vector<std::string>& names,
                                               const std::vector<std::string>& argNames) {
  size_t n = names.size();
  if (n >= 2 && names[n - 2] == "DBMS_METADATA" && names[n - 1] == "GET_DDL" && (n == 2 || names[0] == "SYS")) {
    (void)argNames;
    FunctionBinding b;
    b.sqliteName = "dd_get_ddl";
    b.result.name = "DBMS_METADATA.GET_DDL";
    b.result.type = OraType::Clob;
    b.result.typeName = "CLOB";
    b.result.size = 4000;
    return b;
  }
  if (!names.empty() && names[0] == "ORA$CONSTANT") return logMinerConstant(names);
  if (auto utility = resolveUtilityFunction(names)) return utility;
  return plsql::resolveFunction(s, names, argNames);
}

}  // namespace tarvik::server::packages
