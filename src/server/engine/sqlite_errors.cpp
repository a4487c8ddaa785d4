// SQLite's errors as the Oracle errors a client expects: a unique key's
// failure named by its constraint, the engine's limits by the error Oracle
// gives for the same shape, anything else as an internal error.
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "server/api.h"
#include "server/engine/recursion_guard.h"
#include "server/engine/sqlite_util.h"

namespace tarvik::server {

void throwOraText(std::string_view text, int fallbackCode) {
  size_t p = text.find("ORA-");
  if (p != std::string_view::npos && text.size() >= p + 11 && text[p + 9] == ':') {
    int code = std::atoi(std::string(text.substr(p + 4, 5)).c_str());
    std::string rest(text.substr(p + 10));
    if (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
    throw OraError(code, rest);
  }
  throw OraError(fallbackCode, std::string(text));
}

// Unique indexes of a SQLite table: name and columns.
std::vector<std::pair<std::string, std::vector<std::string>>> uniqueIndexes(sqlite3* db, const std::string& table) {
  std::vector<std::pair<std::string, std::vector<std::string>>> out;
  // kept by the connection: every DML statement in a transaction asks
  Stmt st(db, "SELECT il.name, ii.name FROM pragma_index_list(?1) il, pragma_index_info(il.name) ii "
              "WHERE il.\"unique\" = 1 AND il.origin = 'c' ORDER BY il.seq, ii.seqno");
  st.bind(1, table);
  while (st.step()) {
    std::string index = st.getText(0);
    if (out.empty() || out.back().first != index) out.push_back({index, {}});
    out.back().second.push_back(st.getText(1));
  }
  return out;
}

std::string uniqueConstraintName(sqlite3* db, const std::string& table, const std::vector<std::string>& cols) {
  for (const auto& [name, icols] : uniqueIndexes(db, table))
    if (icols == cols)
      return oracleIdent(name.find('.') == std::string::npos ? table.substr(0, table.find('.')) + "." + name : name);
  return oracleIdent(table);
}

namespace {
// "UNIQUE constraint failed: SCOTT.EMP.EMPNO, SCOTT.EMP.ENAME" -> SCOTT.PK_EMP
std::string failedConstraint(sqlite3* db, const std::string& msg) {
  size_t p = msg.find("failed: ");
  if (p == std::string::npos) return "?";
  std::string list = msg.substr(p + 8);
  std::string table;
  std::vector<std::string> cols;
  size_t b = 0;
  while (b < list.size()) {
    size_t e = list.find(", ", b);
    std::string item = list.substr(b, e == std::string::npos ? std::string::npos : e - b);
    size_t dot = item.rfind('.');
    if (dot != std::string::npos) {
      table = item.substr(0, dot);
      cols.push_back(item.substr(dot + 1));
    }
    if (e == std::string::npos) break;
    b = e + 2;
  }
  return uniqueConstraintName(db, table, cols);
}
}  // namespace

namespace {

bool startsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

}  // namespace

// The engine's limits and rules that a statement's shape meets, as the
// errors Oracle gives for that shape; the translation keeps statements
// within the limits where it can (sql/gen_detach.cpp), so these are left
// for the shapes it cannot.
void mapShapeError(const std::string& msg) {
  if (msg == "parser stack overflow" || startsWith(msg, "Expression tree is too large"))
    throw OraError(3095, "expression level is too deep, maximum " + std::to_string(kMaxExpressionDepth));
  if (startsWith(msg, "misuse of aggregate")) throw OraError(934, "group function is not allowed here");
  if (startsWith(msg, "misuse of window function")) throw OraError(30483, "window  functions are not allowed here");
  if (startsWith(msg, "too many columns")) throw OraError(1792, "maximum number of columns in a table or view is 1000");
  if (msg.find("circularly defined") != std::string::npos) throw OraError(1731, "circular view definition encountered");
  if (startsWith(msg, "too many arguments")) throw OraError(939, "too many arguments for function");
  if (startsWith(msg, "at most ") || startsWith(msg, "too many terms"))
    throw OraError(3001, "unimplemented feature");
}

void throwSqlite(sqlite3* db, int rc, std::string_view context) {
  std::string msg = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
  int prim = rc & 0xff;
  if (msg.find("ORA-") != std::string::npos) throwOraText(msg, 604);
  if (prim == SQLITE_INTERRUPT) throw OraError(1013, "user requested cancel of current operation");
  if (prim == SQLITE_BUSY || prim == SQLITE_LOCKED)
    throw OraError(54, "resource busy and acquire with NOWAIT specified or timeout expired");
  if (prim == SQLITE_CONSTRAINT) {
    if (msg.find("NOT NULL") != std::string::npos) throw OraError(1400, "cannot insert NULL");
    throw OraError(1, "unique constraint (" + (db ? failedConstraint(db, msg) : std::string("?")) + ") violated");
  }
  if (prim == SQLITE_FULL) throw OraError(1653, "unable to extend table");
  if (prim == SQLITE_CANTOPEN) throw OraError(1157, "cannot identify/lock data file");
  if (prim == SQLITE_CORRUPT || prim == SQLITE_NOTADB) throw OraError(1578, "ORACLE data block corrupted");
  (void)context;
  mapShapeError(msg);
  throw OraError(604, "error occurred at recursive SQL level 1\nORA-00600: internal error code, arguments: [" + msg + "]");
}

}  // namespace tarvik::server
