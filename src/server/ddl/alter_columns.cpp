// ALTER TABLE on columns: ADD, MODIFY, RENAME COLUMN and DROP, with
// Oracle's checks against the rows already there. SQLite's column keeps
// the affinity of the Oracle type; rows are only rewritten where Oracle
// rewrites them (a default for the rows there, CHAR padding).

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "server/ddl/alter_table.h"
#include "server/ddl/table_def.h"
#include "server/engine/sqlite_util.h"
#include "server/session/server_session.h"
#include "server/sql/token.h"
#include "server/sql/translator.h"

namespace tarvik::server::ddl {

namespace {

enum class Family { Text, Number, Date, Raw, Lob, Long, Other };

Family familyOf(const ColumnInfo& c) {
  switch (oraTypeOf(c.dataType)) {
    case OraType::Varchar2:
    case OraType::NVarchar2:
    case OraType::Char:
    case OraType::NChar: return Family::Text;
    case OraType::Number:
    case OraType::Float:
    case OraType::BinaryFloat:
    case OraType::BinaryDouble: return Family::Number;
    case OraType::Date:
    case OraType::Timestamp:
    case OraType::TimestampTz:
    case OraType::TimestampLtz: return Family::Date;
    case OraType::Raw: return Family::Raw;
    case OraType::Clob:
    case OraType::NClob:
    case OraType::Blob: return Family::Lob;
    case OraType::Long:
    case OraType::LongRaw: return Family::Long;
    default: return Family::Other;
  }
}

bool isChar(const ColumnInfo& c) {
  OraType t = oraTypeOf(c.dataType);
  return t == OraType::Char || t == OraType::NChar;
}

bool countsCharacters(const ColumnInfo& c) {
  OraType t = oraTypeOf(c.dataType);
  return c.charUsed || t == OraType::NVarchar2 || t == OraType::NChar;
}

int64_t maxLength(const ColumnInfo& c) { return c.charLength > 0 ? c.charLength : c.length; }

// The default for the rows already there, evaluated once as Oracle does,
// as a SQLite literal.
std::string defaultLiteral(Context& c, const ColumnInfo& col) {
  sql::Translator tr(c.session.binderCatalog(), nullptr, 0);
  Stmt st(c.db, "SELECT " + tr.translateDefault(col));
  if (!st.step()) return "NULL";
  sqlite3_stmt* raw = st.raw();
  switch (sqlite3_column_type(raw, 0)) {
    case SQLITE_NULL: return "NULL";
    case SQLITE_INTEGER: return std::to_string(sqlite3_column_int64(raw, 0));
    case SQLITE_FLOAT: {
      char buf[40];
      std::snprintf(buf, sizeof buf, "%.17g", sqlite3_column_double(raw, 0));
      return buf;
    }
    case SQLITE_BLOB: {
      static const char* hex = "0123456789ABCDEF";
      const auto* p = static_cast<const unsigned char*>(sqlite3_column_blob(raw, 0));
      std::string out = "X'";
      for (int i = 0; i < sqlite3_column_bytes(raw, 0); ++i) {
        out += hex[p[i] >> 4];
        out += hex[p[i] & 15];
      }
      return out + "'";
    }
    default: {
      std::string text = st.getText(0);
      if (isChar(col)) {
        size_t len = text.size();
        if (countsCharacters(col)) len = static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char ch) {
          return (static_cast<unsigned char>(ch) & 0xc0) != 0x80;
        }));
        if (static_cast<int64_t>(len) < maxLength(col)) text.append(static_cast<size_t>(maxLength(col)) - len, ' ');
      }
      return quoteLiteral(text);
    }
  }
}

bool hasValues(Context& c, const Alteration& a, const std::string& column) {
  return exists(c, "SELECT 1 FROM " + quoteIdent(a.table.store) + " WHERE " + quoteStore(column) + " IS NOT NULL LIMIT 1",
                {});
}

// The length of a stored value as the column counts it: bytes, or
// characters for character semantics.
int64_t lengthOf(const ColumnInfo& col, sqlite3_stmt* st, int i) {
  if (familyOf(col) == Family::Raw || !countsCharacters(col)) return sqlite3_column_bytes(st, i);
  const auto* p = sqlite3_column_text(st, i);
  int64_t n = 0;
  for (; p && *p; ++p)
    if ((*p & 0xc0) != 0x80) ++n;
  return n;
}

int64_t longestValue(Context& c, const Alteration& a, const ColumnInfo& col) {
  Stmt st(c.db, "SELECT " + quoteStore(col.name) + " FROM " + quoteIdent(a.table.store) + " WHERE " +
                    quoteStore(col.name) + " IS NOT NULL");
  int64_t longest = 0;
  while (st.step()) longest = std::max(longest, lengthOf(col, st.raw(), 0));
  return longest;
}

// CHAR values are blank-padded to the column's length.
void padValues(Context& c, const Alteration& a, const ColumnInfo& col) {
  Stmt st(c.db, "SELECT rowid, " + quoteStore(col.name) + " FROM " + quoteIdent(a.table.store) + " WHERE " +
                    quoteStore(col.name) + " IS NOT NULL");
  Stmt up(c.db, "UPDATE " + quoteIdent(a.table.store) + " SET " + quoteStore(col.name) + " = ?1 WHERE rowid = ?2");
  while (st.step()) {
    int64_t len = lengthOf(col, st.raw(), 1);
    if (len >= maxLength(col)) continue;
    up.reset();
    up.bind(1, st.getText(1) + std::string(static_cast<size_t>(maxLength(col) - len), ' ')).bind(2, st.getInt(0));
    up.run();
  }
}

// A column renamed or dropped in the SQLite table. SQLite checks every view
// of the schema for such a change, and a view whose table was dropped (an
// INVALID view) fails that check whatever table is changed: such views step
// aside for the change and come back as they were.
void alterStore(Context& c, const std::string& sql) {
  try {
    execSql(c.db, sql);
    return;
  } catch (const OraError&) {
  }
  std::vector<std::pair<std::string, std::string>> broken;
  {
    Stmt views(c.db, "SELECT name, sql FROM sqlite_master WHERE type = 'view'");
    while (views.step()) {
      sqlite3_stmt* probe = nullptr;
      const std::string query = "SELECT * FROM " + quoteIdent(views.getText(0));
      const int rc = sqlite3_prepare_v2(c.db, query.c_str(), -1, &probe, nullptr);
      sqlite3_finalize(probe);
      if (rc != SQLITE_OK) broken.emplace_back(views.getText(0), views.getText(1));
    }
  }
  for (const auto& [name, text] : broken) execSql(c.db, "DROP VIEW " + quoteIdent(name));
  execSql(c.db, sql);
  for (const auto& [name, text] : broken) execSql(c.db, text);
}

// The SQLite indexes that name a column, dropped around `change` and made
// again from their own text.
template <typename F>
void withIndexesAside(Context& c, const Alteration& a, const std::string& column, F change) {
  std::vector<std::string> sqls;
  Stmt st(c.db, "SELECT name, sql FROM sqlite_master WHERE type = 'index' AND tbl_name = ?1 AND sql IS NOT NULL AND "
                "instr(sql, ?2) > 0");
  st.bind(1, a.table.store).bind(2, quoteStore(column));
  std::vector<std::string> names;
  while (st.step()) {
    names.push_back(st.getText(0));
    sqls.push_back(st.getText(1));
  }
  st.reset();
  for (const auto& n : names) execSql(c.db, "DROP INDEX " + quoteIdent(n));
  change();
  for (const auto& sql : sqls) execSql(c.db, sql);
}

// A new type for a column, as far as the rows there allow it.
void retype(Context& c, Alteration& a, const ColumnInfo& old, const ColumnInfo& typed) {
  const Family from = familyOf(old), to = familyOf(typed);
  const bool values = !a.table.store.empty() && hasValues(c, a, old.name);
  if (from == Family::Lob && (to != Family::Lob || old.dataType != typed.dataType))
    throw OraError(22859, "invalid modification of columns");
  if (to == Family::Lob && from != Family::Lob) throw OraError(22858, "invalid alteration of datatype");
  if (values) {
    // Dates and times differ by kind, not by their fractional digits.
    auto kind = [](std::string t) {
      t.erase(std::remove_if(t.begin(), t.end(), [](char ch) { return std::isdigit(static_cast<unsigned char>(ch)); }),
              t.end());
      return t;
    };
    if (from != to || (from == Family::Date && kind(old.dataType) != kind(typed.dataType)) ||
        (from == Family::Long && old.dataType != typed.dataType))
      throw OraError(1439, "column to be modified must be empty to change datatype");
    bool shorter = maxLength(typed) < maxLength(old) || countsCharacters(typed) != countsCharacters(old);
    if ((from == Family::Text || from == Family::Raw) && shorter && maxLength(typed) < longestValue(c, a, typed))
      throw OraError(1441, "cannot decrease column length because some value is too big");
    const OraType was = oraTypeOf(old.dataType), will = oraTypeOf(typed.dataType);
    const bool same = old.dataType == typed.dataType && old.precision == typed.precision && old.scale == typed.scale;
    if (from == Family::Number && !same) {
      bool binary = [](OraType t) { return t == OraType::BinaryFloat || t == OraType::BinaryDouble; }(was) ||
                    will == OraType::BinaryFloat || will == OraType::BinaryDouble;
      if (binary && was != will) throw OraError(1439, "column to be modified must be empty to change datatype");
      if (will == OraType::Number && typed.precision >= 0) {
        int oldScale = old.scale == kNoScale ? 0 : old.scale, newScale = typed.scale == kNoScale ? 0 : typed.scale;
        bool unconstrained = old.precision < 0 || was != OraType::Number;
        if (unconstrained || typed.precision < old.precision || newScale < oldScale ||
            typed.precision - newScale < old.precision - oldScale)
          throw OraError(1440, "column to be modified must be empty to decrease precision or scale");
      }
    }
  }
  if (a.table.store.empty()) return;
  const std::string store = quoteIdent(a.table.store), name = quoteStore(old.name);
  if (old.sqliteDecl() != typed.sqliteDecl()) {
    // The column is made again with its new affinity, its values carried over.
    const std::string moved = quoteStore(old.name + "$new");
    withIndexesAside(c, a, old.name, [&] {
      execSql(c.db, "ALTER TABLE " + store + " ADD COLUMN " + moved + " " + typed.sqliteDecl());
      if (values) execSql(c.db, "UPDATE " + store + " SET " + moved + " = " + name);
      alterStore(c, "ALTER TABLE " + store + " DROP COLUMN " + name);
      alterStore(c, "ALTER TABLE " + store + " RENAME COLUMN " + moved + " TO " + name);
    });
  } else if (values && isChar(typed) && isChar(old) && countsCharacters(old) == countsCharacters(typed)) {
    // CHAR values are stored padded to the old length: each takes the same blanks
    if (maxLength(typed) > maxLength(old))
      execSql(c.db, "UPDATE " + store + " SET " + name + " = " + name + " || " +
                        quoteLiteral(std::string(static_cast<size_t>(maxLength(typed) - maxLength(old)), ' ')) +
                        " WHERE " + name + " IS NOT NULL");
  } else if (values && isChar(typed)) {
    padValues(c, a, typed);
  }
}

// Replaces a column's name in a condition or expression written over it.
std::string renamedIn(const std::string& text, const std::string& from, const std::string& to) {
  std::string out;
  size_t at = 0;
  for (const auto& t : sql::tokenize(text)) {
    if (!t.isName() || t.text != from) continue;
    out += text.substr(at, t.begin - at);
    bool plain = t.kind == sql::TokenKind::Ident && !to.empty() &&
                 std::all_of(to.begin(), to.end(), [](char ch) { return std::isupper(static_cast<unsigned char>(ch)) ||
                                                                        std::isdigit(static_cast<unsigned char>(ch)) ||
                                                                        ch == '_' || ch == '$' || ch == '#'; });
    out += plain ? to : quoteIdent(to);
    at = t.end;
  }
  return out + text.substr(at);
}

}  // namespace

void addColumns(Context& c, Alteration& a) {
  const bool rows = tableHasRows(c, a.table);
  std::vector<ColumnInfo> all = a.cols;
  all.insert(all.end(), a.s.addColumns.begin(), a.s.addColumns.end());
  checkOneLong(all);
  for (size_t i = 0; i < a.s.addColumns.size(); ++i) {
    ColumnInfo col = a.s.addColumns[i];
    for (size_t j = 0; j < i; ++j)
      if (a.s.addColumns[j].name == col.name) throw OraError(957, "duplicate column name");
    if (std::any_of(a.cols.begin(), a.cols.end(), [&](const ColumnInfo& x) { return x.name == col.name; }))
      throw OraError(1430, "column being added already exists in table");
    if (!col.nullable && col.defaultText.empty() && rows)
      throw OraError(1758, "table must be empty to add mandatory (NOT NULL) column");
    checkDefaultForm(col.defaultText, all);
    if (!a.table.store.empty()) {
      // The rows there take the default, read through SQLite's column default.
      std::string dflt = !col.defaultText.empty() && rows ? defaultLiteral(c, col) : "NULL";
      execSql(c.db, "ALTER TABLE " + quoteIdent(a.table.store) + " ADD COLUMN " + quoteStore(col.name) + " " +
                        col.sqliteDecl() + (dflt == "NULL" ? "" : " DEFAULT " + dflt));
    }
    col.position = static_cast<int>(a.cols.size() + 1);
    a.cols.push_back(col);
    a.columnsChanged = true;
  }
  a.newConstraints = a.s.addConstraints;
}

void changeColumn(Context& c, Alteration& a, const ColumnChange& ch) {
  ColumnInfo& col = alteredColumn(a, ch.name);
  if (ch.type) {
    ColumnInfo typed = columnFromType(*ch.type);
    typed.name = col.name;
    typed.position = col.position;
    typed.nullable = col.nullable;
    typed.defaultText = col.defaultText;
    retype(c, a, col, typed);
    col = typed;
  }
  if (ch.defaultText) {
    checkDefaultForm(*ch.defaultText, a.cols);
    col.defaultText = *ch.defaultText;
  }
  if (ch.nullity == ColumnChange::Nullity::NotNull) {
    if (!col.nullable) throw OraError(1442, "column to be modified to NOT NULL is already NOT NULL");
    col.nullable = false;
    ConstraintDef k = ch.notNull;
    k.condition = quoteIdent(col.name) + " IS NOT NULL";
    k.columns = {col.name};
    a.newConstraints.push_back(k);
  } else if (ch.nullity == ColumnChange::Nullity::Null) {
    bool key = exists(c, "SELECT 1 FROM dd_constraint k JOIN dd_cons_column cc ON cc.owner = k.owner AND "
                         "cc.constraint_name = k.constraint_name WHERE k.owner = ?1 AND k.table_name = ?2 AND "
                         "k.constraint_type = 'P' AND cc.column_name = ?3",
                      {a.owner(), a.name(), col.name});
    if (col.nullable || key) throw OraError(1451, "column to be modified to NULL cannot be modified to NULL");
    col.nullable = true;
    std::string notNull = notNullConstraint(c, a, col.name);
    if (!notNull.empty()) dropConstraint(c, a, notNull, false);
  }
  a.columnsChanged = true;
}

void renameColumn(Context& c, Alteration& a) {
  const std::string &from = a.s.name, &to = a.s.newName;
  ColumnInfo& col = alteredColumn(a, from);
  if (std::any_of(a.cols.begin(), a.cols.end(), [&](const ColumnInfo& x) { return x.name == to; }))
    throw OraError(957, "duplicate column name");
  if (!a.table.store.empty())
    alterStore(c, "ALTER TABLE " + quoteIdent(a.table.store) + " RENAME COLUMN " + quoteStore(from) + " TO " +
                      quoteStore(to));
  col.name = to;
  a.columnsChanged = true;
  for (const char* sql : {"UPDATE dd_cons_column SET column_name = ?1 WHERE owner = ?2 AND table_name = ?3 AND column_name = ?4",
                          "UPDATE dd_ind_column SET column_name = ?1 WHERE table_owner = ?2 AND table_name = ?3 AND column_name = ?4",
                          "UPDATE dd_comment SET column_name = ?1 WHERE owner = ?2 AND table_name = ?3 AND column_name = ?4",
                          "UPDATE dd_part_key SET column_name = ?1 WHERE owner = ?2 AND name = ?3 AND column_name = ?4 "
                          "AND object_type = 'TABLE'",
                          "UPDATE dd_clu_column SET tab_column_name = ?1 WHERE owner = ?2 AND table_name = ?3 AND "
                          "tab_column_name = ?4"})
    exec(c, sql, {to, a.owner(), a.name(), from});
  // Conditions and index expressions read the new name.
  Stmt conds(c.db, "SELECT constraint_name, search_condition FROM dd_constraint WHERE owner = ?1 AND table_name = ?2 "
                   "AND constraint_type = 'C'");
  conds.bind(1, a.owner()).bind(2, a.name());
  std::vector<std::pair<std::string, std::string>> changed;
  while (conds.step()) {
    std::string text = renamedIn(conds.getText(1), from, to);
    if (text != conds.getText(1)) changed.push_back({conds.getText(0), text});
  }
  conds.reset();
  for (const auto& [n, text] : changed)
    exec(c, "UPDATE dd_constraint SET search_condition = ?1 WHERE owner = ?2 AND constraint_name = ?3", {text, a.owner(), n});
  Stmt exprs(c.db, "SELECT index_owner, index_name, column_position, column_expression FROM dd_ind_column WHERE "
                   "table_owner = ?1 AND table_name = ?2 AND column_expression IS NOT NULL");
  exprs.bind(1, a.owner()).bind(2, a.name());
  std::vector<std::vector<std::string>> moved;
  while (exprs.step())
    moved.push_back({exprs.getText(0), exprs.getText(1), exprs.getText(2), renamedIn(exprs.getText(3), from, to)});
  exprs.reset();
  for (const auto& m : moved)
    exec(c, "UPDATE dd_ind_column SET column_expression = ?4 WHERE index_owner = ?1 AND index_name = ?2 AND "
            "column_position = ?3", {m[0], m[1], m[2], m[3]});
}

void dropColumns(Context& c, Alteration& a) {
  const auto& names = a.s.dropColumns;
  for (size_t i = 0; i < names.size(); ++i) {
    alteredColumn(a, names[i]);
    for (size_t j = 0; j < i; ++j)
      if (names[j] == names[i]) throw OraError(957, "duplicate column name");
  }
  if (names.size() >= a.cols.size()) throw OraError(12983, "cannot drop all columns in a table");
  auto dropped = [&](const std::string& col) { return std::find(names.begin(), names.end(), col) != names.end(); };
  for (const auto& key : texts(c, "SELECT column_name FROM dd_part_key WHERE owner = ?1 AND name = ?2 AND "
                                  "object_type = 'TABLE'", {a.owner(), a.name()}))
    if (dropped(key)) throw OraError(12984, "cannot drop partitioning column");
  // Constraints over the columns go with them; one that also covers other
  // columns, or a key others reference, only with CASCADE CONSTRAINTS.
  for (const auto& n : texts(c, "SELECT constraint_name FROM dd_constraint WHERE owner = ?1 AND table_name = ?2",
                             {a.owner(), a.name()})) {
    auto cols = constraintColumns(c, a.owner(), n);
    size_t hit = static_cast<size_t>(std::count_if(cols.begin(), cols.end(), dropped));
    if (hit == 0) continue;
    if (!a.s.cascade) {
      if (exists(c, "SELECT 1 FROM dd_constraint WHERE constraint_type = 'R' AND r_owner = ?1 AND r_constraint_name = ?2",
                 {a.owner(), n}))
        throw OraError(12992, "cannot drop parent key column");
      if (hit < cols.size()) throw OraError(12991, "column is referenced in a multi-column constraint");
    }
    dropConstraint(c, a, n, true);
  }
  // Indexes over the columns go too.
  Stmt ix(c.db, "SELECT DISTINCT index_owner, index_name, column_name, column_expression FROM dd_ind_column WHERE "
                "table_owner = ?1 AND table_name = ?2");
  ix.bind(1, a.owner()).bind(2, a.name());
  std::vector<std::pair<std::string, std::string>> indexes;
  while (ix.step()) {
    bool hit = dropped(ix.getText(2));
    if (!ix.isNull(3))
      for (const auto& t : sql::tokenize(ix.getText(3))) hit = hit || (t.isName() && dropped(t.text));
    if (hit) indexes.push_back({ix.getText(0), ix.getText(1)});
  }
  ix.reset();
  for (const auto& [o, n] : indexes) dropIndexRows(c, o, n);
  for (const auto& name : names) {
    if (!a.table.store.empty())
      alterStore(c, "ALTER TABLE " + quoteIdent(a.table.store) + " DROP COLUMN " + quoteStore(name));
    a.cols.erase(std::find_if(a.cols.begin(), a.cols.end(), [&](const ColumnInfo& x) { return x.name == name; }));
    exec(c, "DELETE FROM dd_comment WHERE owner = ?1 AND table_name = ?2 AND column_name = ?3", {a.owner(), a.name(), name});
  }
  for (size_t i = 0; i < a.cols.size(); ++i) a.cols[i].position = static_cast<int>(i + 1);
  a.columnsChanged = true;
}

}  // namespace tarvik::server::ddl
