#include <algorithm>

#include "server/ddl/executors.h"
#include "server/ddl/table_def.h"
#include "server/ddl/table_ops.h"
#include "server/engine/sqlite_util.h"
#include "server/session/server_session.h"
#include "server/sql/translator.h"

namespace tarvik::server::ddl {

namespace {

std::vector<ColumnInfo>::iterator findColumn(std::vector<ColumnInfo>& cols, const std::string& name) {
  return std::find_if(cols.begin(), cols.end(), [&](const ColumnInfo& ci) { return ci.name == name; });
}

// Runs `each` once, or for every item of a parenthesized list.
template <typename F>
void oneOrList(Context& c, F each) {
  if (c.p.acceptOp("(")) {
    do {
      each();
    } while (c.p.acceptOp(","));
    c.p.expectOp(")");
  } else {
    each();
  }
}

void dropNotNull(Context& c, const std::string& owner, const std::string& table, const std::string& col) {
  std::string cond = quoteIdent(col) + " IS NOT NULL";
  Stmt st(c.db, "SELECT constraint_name FROM dd_constraint WHERE owner = ?1 AND table_name = ?2 AND "
                "constraint_type = 'C' AND search_condition = ?3");
  st.bind(1, owner).bind(2, table).bind(3, cond);
  std::vector<std::string> names;
  while (st.step()) names.push_back(st.getText(0));
  for (const auto& n : names) {
    exec(c, "DELETE FROM dd_constraint WHERE owner = ?1 AND constraint_name = ?2", {owner, n});
    exec(c, "DELETE FROM dd_cons_column WHERE owner = ?1 AND constraint_name = ?2", {owner, n});
  }
}

void dropConstraint(Context& c, const std::string& owner, const std::string& table, const std::string& name,
                    bool cascade) {
  Stmt st(c.db, "SELECT constraint_type, index_name FROM dd_constraint WHERE owner = ?1 AND constraint_name = ?2 "
                "AND table_name = ?3");
  st.bind(1, owner).bind(2, name).bind(3, table);
  if (!st.step()) throw OraError(2443, "Cannot drop constraint  - nonexistent constraint");
  std::string type = st.getText(0), index = st.getText(1);
  if (type == "P" || type == "U") {
    Stmt refs(c.db, "SELECT owner, constraint_name FROM dd_constraint WHERE constraint_type = 'R' AND r_owner = ?1 "
                    "AND r_constraint_name = ?2");
    refs.bind(1, owner).bind(2, name);
    std::vector<std::pair<std::string, std::string>> fks;
    while (refs.step()) fks.push_back({refs.getText(0), refs.getText(1)});
    if (!fks.empty() && !cascade) throw OraError(2273, "this unique/primary key is referenced by some foreign keys");
    for (const auto& [o, n] : fks) {
      exec(c, "DELETE FROM dd_constraint WHERE owner = ?1 AND constraint_name = ?2", {o, n});
      exec(c, "DELETE FROM dd_cons_column WHERE owner = ?1 AND constraint_name = ?2", {o, n});
    }
    if (!index.empty()) {
      if (auto iobj = c.catalog.findObject(owner, index, objectNamespace("INDEX"))) c.catalog.dropObject(iobj->id);
      exec(c, "DELETE FROM dd_index WHERE owner = ?1 AND index_name = ?2", {owner, index});
      exec(c, "DELETE FROM dd_ind_column WHERE index_owner = ?1 AND index_name = ?2", {owner, index});
    }
  }
  exec(c, "DELETE FROM dd_constraint WHERE owner = ?1 AND constraint_name = ?2", {owner, name});
  exec(c, "DELETE FROM dd_cons_column WHERE owner = ?1 AND constraint_name = ?2", {owner, name});
  dropUniqueEnforcement(c, owner, name);
}

}  // namespace

void alterTable(Context& c) {
  QualifiedName t = c.name();
  auto obj = c.catalog.findObject(t.owner, t.name);
  if (!obj || obj->type != "TABLE") throw OraError(942, "table or view does not exist");
  c.requireFor(t.owner, "", "ALTER ANY TABLE");
  if (c.session.tableLockedByOthers(obj->id))
    throw OraError(54, "resource busy and acquire with NOWAIT specified");
  auto cols = c.catalog.columns(obj->id);
  bool columnsChanged = false;
  std::string tablespace;
  {
    Stmt st(c.db, "SELECT coalesce(tablespace_name, '') FROM dd_table WHERE obj_id = ?1");
    st.bind(1, obj->id);
    if (st.step()) tablespace = st.getText(0);
  }
  Atomic txn(c.db);
  std::vector<ConstraintDef> newConstraints;
  if (c.acceptWord("ADD")) {
    oneOrList(c, [&] {
      if (parseOutOfLineConstraint(c, newConstraints)) return;
      ColumnInfo col;
      parseColumnDef(c, col, newConstraints);
      if (findColumn(cols, col.name) != cols.end()) throw OraError(1430, "column being added already exists in table");
      execSql(c.db, "ALTER TABLE " + quoteIdent(obj->store) + " ADD COLUMN " + quoteIdent(col.name) + " " +
                        col.sqliteDecl());
      // the rows already there take the default, as new rows do
      if (!col.defaultText.empty()) {
        sql::Translator tr(c.session, nullptr, 0);
        execSql(c.db, "UPDATE " + quoteIdent(obj->store) + " SET " + quoteIdent(col.name) + " = " +
                          tr.translateDefault(col));
      } else if (!col.nullable) {
        Stmt any(c.db, "SELECT 1 FROM " + quoteIdent(obj->store) + " LIMIT 1");
        if (any.step()) throw OraError(1758, "table must be empty to add mandatory (NOT NULL) column");
      }
      col.position = static_cast<int>(cols.size() + 1);
      cols.push_back(col);
      columnsChanged = true;
    });
  } else if (c.acceptWord("MODIFY")) {
    if (c.acceptWord("CONSTRAINT")) {
      std::string name = c.p.parseName();
      ConstraintDef state;
      parseConstraintState(c, state);
      exec(c, "UPDATE dd_constraint SET status = ?1, validated = ?2 WHERE owner = ?3 AND constraint_name = ?4",
           {state.enabled ? "ENABLED" : "DISABLED", state.validated ? "VALIDATED" : "NOT VALIDATED", t.owner, name});
      if (sqlite3_changes(c.db) == 0) throw OraError(2430, "cannot enable constraint (" + name + ") - no such constraint");
      if (state.enabled && state.validated) validateConstraint(c, t.owner, name);
      Stmt k(c.db, "SELECT constraint_type FROM dd_constraint WHERE owner = ?1 AND constraint_name = ?2");
      k.bind(1, t.owner).bind(2, name);
      if (k.step() && (k.getText(0) == "P" || k.getText(0) == "U")) {
        dropUniqueEnforcement(c, t.owner, name);
        if (state.enabled) {
          std::vector<std::string> kc;
          Stmt cc(c.db, "SELECT column_name FROM dd_cons_column WHERE owner = ?1 AND constraint_name = ?2 ORDER BY position");
          cc.bind(1, t.owner).bind(2, name);
          while (cc.step()) kc.push_back(cc.getText(0));
          enforceUnique(c, *obj, name, kc);
        }
      }
    } else {
      oneOrList(c, [&] {
        std::string name = c.p.parseName();
        auto it = findColumn(cols, name);
        if (it == cols.end()) throw OraError(904, "\"" + name + "\": invalid identifier");
        if (!c.peekWord("DEFAULT") && !c.peekWord("NOT") && !c.peekWord("NULL") && !c.peekWord("CONSTRAINT")) {
          sql::TypeSpec ts = c.p.parseType();
          ColumnInfo typed = columnFromType(ts);
          typed.name = it->name;
          typed.position = it->position;
          typed.nullable = it->nullable;
          typed.defaultText = it->defaultText;
          *it = typed;
        }
        if (c.acceptWord("DEFAULT")) {
          size_t from = c.p.position();
          c.p.parseExpression();
          it->defaultText = c.text(from, c.p.position());
        }
        std::string cname;
        if (c.acceptWord("CONSTRAINT")) cname = c.p.parseName();
        if (c.peekWord("NOT") && c.peekWord("NULL", 1)) {
          c.p.next();
          c.p.next();
          if (!it->nullable) throw OraError(1442, "column to be modified to NOT NULL is already NOT NULL");
          it->nullable = false;
          ConstraintDef k;
          k.name = cname;
          k.type = 'C';
          k.notNull = true;
          k.condition = quoteIdent(it->name) + " IS NOT NULL";
          k.columns = {it->name};
          parseConstraintState(c, k);
          newConstraints.push_back(k);
        } else if (c.acceptWord("NULL")) {
          Stmt pk(c.db, "SELECT 1 FROM dd_constraint k JOIN dd_cons_column cc ON cc.owner = k.owner AND "
                        "cc.constraint_name = k.constraint_name WHERE k.owner = ?1 AND k.table_name = ?2 AND "
                        "k.constraint_type = 'P' AND cc.column_name = ?3");
          pk.bind(1, t.owner).bind(2, t.name).bind(3, it->name);
          if (it->nullable || pk.step())
            throw OraError(1451, "column to be modified to NULL cannot be modified to NULL");
          it->nullable = true;
          dropNotNull(c, t.owner, t.name, it->name);
        }
        columnsChanged = true;
      });
    }
  } else if (c.acceptWord("RENAME")) {
    if (c.acceptWord("COLUMN")) {
      std::string from = c.p.parseName();
      c.expectWord("TO");
      std::string to = c.p.parseName();
      auto it = findColumn(cols, from);
      if (it == cols.end()) throw OraError(904, "\"" + from + "\": invalid identifier");
      if (findColumn(cols, to) != cols.end()) throw OraError(957, "duplicate column name");
      execSql(c.db, "ALTER TABLE " + quoteIdent(obj->store) + " RENAME COLUMN " + quoteIdent(from) + " TO " +
                        quoteIdent(to));
      it->name = to;
      columnsChanged = true;
      for (const char* sql : {"UPDATE dd_cons_column SET column_name = ?1 WHERE owner = ?2 AND table_name = ?3 AND column_name = ?4",
                              "UPDATE dd_ind_column SET column_name = ?1 WHERE table_owner = ?2 AND table_name = ?3 AND column_name = ?4",
                              "UPDATE dd_comment SET column_name = ?1 WHERE owner = ?2 AND table_name = ?3 AND column_name = ?4"})
        exec(c, sql, {to, t.owner, t.name, from});
      exec(c, "UPDATE dd_constraint SET search_condition = ?1 WHERE owner = ?2 AND table_name = ?3 AND "
              "search_condition = ?4", {quoteIdent(to) + " IS NOT NULL", t.owner, t.name, quoteIdent(from) + " IS NOT NULL"});
    } else if (c.acceptWord("CONSTRAINT")) {
      std::string from = c.p.parseName();
      c.expectWord("TO");
      std::string to = c.p.parseName();
      exec(c, "UPDATE dd_constraint SET constraint_name = ?1, generated = 'USER NAME' WHERE owner = ?2 AND "
              "constraint_name = ?3", {to, t.owner, from});
      if (sqlite3_changes(c.db) == 0) throw OraError(23292, "The constraint does not exist");
      exec(c, "UPDATE dd_cons_column SET constraint_name = ?1 WHERE owner = ?2 AND constraint_name = ?3", {to, t.owner, from});
      Stmt k(c.db, "SELECT constraint_type, status FROM dd_constraint WHERE owner = ?1 AND constraint_name = ?2");
      k.bind(1, t.owner).bind(2, to);
      if (k.step() && (k.getText(0) == "P" || k.getText(0) == "U") && k.getText(1) == "ENABLED") {
        dropUniqueEnforcement(c, t.owner, from);
        std::vector<std::string> kc;
        Stmt cc(c.db, "SELECT column_name FROM dd_cons_column WHERE owner = ?1 AND constraint_name = ?2 ORDER BY position");
        cc.bind(1, t.owner).bind(2, to);
        while (cc.step()) kc.push_back(cc.getText(0));
        enforceUnique(c, *obj, to, kc);
      }
      exec(c, "UPDATE dd_constraint SET r_constraint_name = ?1 WHERE r_owner = ?2 AND r_constraint_name = ?3", {to, t.owner, from});
    } else {
      c.expectWord("TO");
      auto to = c.p.parseQualifiedName();
      if (to.size() > 1) c.fail(14047, "ALTER TABLE|INDEX RENAME may not be combined with other operations");
      if (c.catalog.findObject(t.owner, to[0])) throw OraError(955, "name is already used by an existing object");
      renameTableRows(c, *obj, to[0]);
    }
  } else if (c.acceptWord("DROP")) {
    if (c.acceptWord("CONSTRAINT")) {
      std::string name = c.p.parseName();
      bool cascade = c.acceptWord("CASCADE");
      dropConstraint(c, t.owner, t.name, name, cascade);
    } else if (c.acceptWord("PRIMARY")) {
      c.expectWord("KEY");
      bool cascade = c.acceptWord("CASCADE");
      Stmt st(c.db, "SELECT constraint_name FROM dd_constraint WHERE owner = ?1 AND table_name = ?2 AND constraint_type = 'P'");
      st.bind(1, t.owner).bind(2, t.name);
      if (!st.step()) throw OraError(2441, "Cannot drop nonexistent primary key");
      dropConstraint(c, t.owner, t.name, st.getText(0), cascade);
    } else {
      c.acceptWord("COLUMN");
      oneOrList(c, [&] {
        std::string name = c.p.parseName();
        auto it = findColumn(cols, name);
        if (it == cols.end()) throw OraError(904, "\"" + name + "\": invalid identifier");
        if (cols.size() == 1) throw OraError(12983, "cannot drop all columns in a table");
        execSql(c.db, "ALTER TABLE " + quoteIdent(obj->store) + " DROP COLUMN " + quoteIdent(name));
        cols.erase(it);
        for (size_t i = 0; i < cols.size(); ++i) cols[i].position = static_cast<int>(i + 1);
        columnsChanged = true;
        Stmt k(c.db, "SELECT DISTINCT constraint_name FROM dd_cons_column WHERE owner = ?1 AND table_name = ?2 AND column_name = ?3");
        k.bind(1, t.owner).bind(2, t.name).bind(3, name);
        std::vector<std::string> names;
        while (k.step()) names.push_back(k.getText(0));
        for (const auto& n : names) dropConstraint(c, t.owner, t.name, n, true);
        exec(c, "DELETE FROM dd_comment WHERE owner = ?1 AND table_name = ?2 AND column_name = ?3", {t.owner, t.name, name});
      });
      if (c.acceptWord("CASCADE")) c.expectWord("CONSTRAINTS");
    }
  } else {
    Storage s;
    bool any = false;
    for (;;) {
      if (c.storageClause(s)) {
        any = true;
        continue;
      }
      if ((c.peekWord("ENABLE") || c.peekWord("DISABLE")) && c.peekWord("ROW", 1)) {
        c.p.next();
        c.p.next();
        c.expectWord("MOVEMENT");
        any = true;
        continue;
      }
      break;
    }
    if (!any) c.fail(1735, "invalid ALTER TABLE option");
    if (s.tablespace) c.fail(1735, "invalid ALTER TABLE option");
    storeStorage(c.db, "dd_table", "obj_id = ?", {std::to_string(obj->id)}, s);
    if (s.cache) exec(c, "UPDATE dd_table SET cache = ?1 WHERE obj_id = ?2", {*s.cache ? "Y" : "N", std::to_string(obj->id)});
  }
  c.end();
  if (columnsChanged) c.catalog.setColumns(obj->id, cols);
  if (!newConstraints.empty()) {
    if (columnsChanged) cols = c.catalog.columns(obj->id);
    for (auto& k : newConstraints)
      if (k.type == 'P')
        for (const auto& kc : k.columns) {
          auto it = findColumn(cols, kc);
          if (it != cols.end()) it->nullable = false;
        }
    c.catalog.setColumns(obj->id, cols);
    storeConstraints(c, t.owner, obj->name, tablespace.empty() ? c.defaultTablespace(t.owner) : tablespace,
                     newConstraints);
    for (const auto& k : newConstraints)
      if (k.enabled && k.validated && (k.type == 'C' || k.type == 'R')) validateConstraint(c, t.owner, k.name);
  }
  c.invalidateDependants(t.owner, obj->name);
  c.touch(obj->id);
  txn.commit();
}

}  // namespace tarvik::server::ddl
