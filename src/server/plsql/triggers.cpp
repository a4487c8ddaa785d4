#include "server/plsql/triggers.h"

#include <algorithm>

#include "server/engine/hooks.h"
#include "server/engine/sqlite_util.h"
#include "server/plsql/frontend.h"
#include "server/plsql/runner.h"
#include "server/plsql/units.h"
#include "server/session/server_session.h"
#include "server/sql/token.h"
#include "server/values/utf8.h"

// Triggers fire: BEFORE/AFTER, statement and row, INSERT/UPDATE [OF
// columns]/DELETE, WHEN, REFERENCING, :NEW (assignable before a row is
// written) and :OLD, INSERTING/UPDATING/DELETING. A row trigger may not
// touch its table (ORA-04091); a failing trigger fails its statement.

namespace tarvik::server::plsql {

namespace {

using Kind = RowChange::Kind;

// A trigger as the session runs it: its definition and its compiled body.
struct Trigger {
  int64_t id = 0;
  std::string owner, name, status, source;
  TriggerInfo info;
  bool before = false, row = false;
  std::unique_ptr<Runner> body, when;
  std::shared_ptr<Block> block;
};

class SessionTriggers : public SessionExtension {
 public:
  static SessionTriggers& of(ServerSession& s) {
    if (auto* e = dynamic_cast<SessionTriggers*>(s.extension("PLSQL_TRIGGERS"))) return *e;
    return static_cast<SessionTriggers&>(s.setExtension("PLSQL_TRIGGERS", std::make_unique<SessionTriggers>()));
  }
  std::map<int64_t, std::shared_ptr<Trigger>> compiled;
};

// Tables whose row triggers are running.
thread_local std::vector<int64_t> tMutating;

bool fires(const Trigger& t, Kind kind, const std::vector<std::string>& updated) {
  const std::string& e = t.info.event;
  if (kind == Kind::Insert) return e.find("INSERT") != std::string::npos;
  if (kind == Kind::Delete) return e.find("DELETE") != std::string::npos;
  if (e.find("UPDATE") == std::string::npos) return false;
  if (t.info.columns.empty()) return true;
  std::string cols = "," + t.info.columns + ",";
  for (const auto& c : updated)
    if (cols.find("," + c + ",") != std::string::npos) return true;
  return false;
}

// The enabled triggers of a table, compiled once per session and source.
std::vector<std::shared_ptr<Trigger>> triggersOf(ServerSession& s, const ObjectInfo& table) {
  std::vector<std::shared_ptr<Trigger>> out;
  Stmt st(s.db(), "SELECT t.obj_id, t.owner, t.trigger_name, o.STATUS FROM dd_trigger t JOIN \"SYS.OBJ$\" o "
                  "ON o.\"OBJ#\" = t.obj_id WHERE t.table_owner = ?1 AND t.table_name = ?2 AND t.status = 'ENABLED' "
                  "ORDER BY t.obj_id");
  st.bind(1, table.owner).bind(2, table.name);
  struct Found {
    int64_t id;
    std::string owner, name, status;
  };
  std::vector<Found> found;
  while (st.step()) found.push_back({st.getInt(0), st.getText(1), st.getText(2), st.getText(3)});
  auto& cache = SessionTriggers::of(s).compiled;
  for (auto& [id, owner, name, status] : found) {
    // An INVALID trigger (its table was altered) is compiled again before it
    // fires, as a stored unit is before a call.
    if (status != "VALID") {
      if (auto unit = s.catalog().findObjectById(id)) {
        recompileOnUse(s, *unit);
        if (auto again = s.catalog().findObjectById(id)) status = again->status;
      }
    }
    std::string source;
    Stmt src(s.db(), "SELECT text FROM dd_source WHERE owner = ?1 AND name = ?2 AND type = 'TRIGGER' ORDER BY line");
    src.bind(1, owner).bind(2, name);
    while (src.step()) source += src.getText(0);
    auto& slot = cache[id];
    if (!slot || slot->source != source || slot->status != status) {
      auto t = std::make_shared<Trigger>();
      t->id = id;
      t->owner = owner;
      t->name = name;
      t->status = status;
      t->source = source;
      t->info = analyze(source).trigger;
      t->before = t->info.timing == "BEFORE";
      t->row = t->info.forEachRow || t->info.timing == "INSTEAD OF";
      slot = t;
    }
    out.push_back(slot);
  }
  return out;
}

bool anyFor(ServerSession& s, const ObjectInfo& table, Kind kind) {
  Stmt st(s.db(), "SELECT 1 FROM dd_trigger WHERE table_owner = ?1 AND table_name = ?2 AND status = 'ENABLED' "
                  "AND instr(upper(triggering_event), ?3) > 0");
  // not LIKE: a bound LIKE pattern makes SQLite prepare the statement again
  // at every bind, and every DML statement asks
  st.bind(1, table.owner).bind(2, table.name);
  st.bind(3, kind == Kind::Insert ? "INSERT" : kind == Kind::Update ? "UPDATE" : "DELETE");
  return st.step();
}

// REFERENCING NEW AS n OLD AS o: the names the body uses for the rows.
std::pair<std::string, std::string> rowNamesOf(const TriggerInfo& info) {
  std::string n = "NEW", o = "OLD";
  const std::string& r = info.referencing;
  auto word = [&](const std::string& key) -> std::string {
    size_t at = r.find(key + " AS ");
    if (at == std::string::npos) return {};
    size_t b = at + key.size() + 4, e = r.find(' ', b);
    return r.substr(b, e == std::string::npos ? std::string::npos : e - b);
  };
  if (auto x = word("NEW"); !x.empty()) n = x;
  if (auto x = word("OLD"); !x.empty()) o = x;
  return {n, o};
}

void compile(ServerSession& s, Trigger& t) {
  if (t.status != "VALID")
    throw OraError(4098, "trigger '" + t.owner + "." + t.name + "' is invalid and failed re-validation");
  if (t.block) return;
  auto [newName, oldName] = rowNamesOf(t.info);
  std::string text = t.info.body;
  if (text.size() >= 4 && values::asciiUpperText(text.substr(0, 4)) == "CALL") text = "BEGIN " + text.substr(4) + "; END;";
  t.body = std::make_unique<Runner>(s, text, nullptr);
  t.body->setUnit(t.owner, t.name, "TRIGGER");
  t.body->rowNames(newName, oldName, true);
  t.block = parseBlock(t.body->tokens());
  if (!t.info.when.empty()) {
    t.when = std::make_unique<Runner>(s, t.info.when, nullptr);
    t.when->rowNames(newName, oldName, false);
  }
}

Variable record(const std::vector<ColumnInfo>& cols, const std::vector<Value>* values) {
  auto r = std::make_unique<Record>();
  for (size_t k = 0; k < cols.size(); ++k) {
    r->names.push_back(cols[k].name);
    Variable f;
    if (values) f.value = (*values)[k];
    r->fields.push_back(std::move(f));
  }
  Variable v;
  v.record = Boxed<Record>(std::move(r));
  return v;
}

// Runs one trigger (for one row when `row` is set); a failure names the trigger.
void run(ServerSession& s, Trigger& t, Kind kind, const TriggerRows& rows, const std::vector<ColumnInfo>& cols,
         std::vector<Value>* newRow, const std::vector<Value>* oldRow) {
  compile(s, t);
  Scope scope;
  scope.vars["INSERTING"] = truthValue(kind == Kind::Insert);
  scope.vars["UPDATING"] = truthValue(kind == Kind::Update);
  scope.vars["DELETING"] = truthValue(kind == Kind::Delete);
  if (t.row) {
    scope.vars[":NEW"] = record(cols, kind == Kind::Delete ? nullptr : newRow);
    scope.vars[":OLD"] = record(cols, kind == Kind::Insert ? nullptr : oldRow);
  }
  if (t.when && !t.when->test(scope)) return;
  CallFrame frame{t.body.get(), &scope};
  try {
    CallGuard call(frame);
    t.body->setUpdatedColumns(&rows.updatedColumns);
    Rights rights(s, t.owner);
    if (t.block->autonomous) autonomously(s, [&] { t.body->run(*t.block, &scope); });
    else t.body->run(*t.block, &scope);
  } catch (const ReturnSignal&) {
  } catch (OraError& e) {
    addStackLine(e, frame);
    e.addLine("ORA-04088: error during execution of trigger '" + t.owner + "." + t.name + "'");
    throw;
  }
  if (t.row && t.before && newRow && kind != Kind::Delete) {
    const Record& r = *scope.vars[":NEW"].record;
    for (size_t k = 0; k < cols.size(); ++k) (*newRow)[k] = r.fields[k].value;
  }
}

// The rows' values before the statement, by ROWID.
void readOldRows(ServerSession& s, const ObjectInfo& table, const std::vector<ColumnInfo>& cols, TriggerRows& rows) {
  rows.oldValues.assign(rows.rowids.size(), std::vector<Value>(cols.size()));
  std::map<std::string, size_t> where;
  for (size_t i = 0; i < rows.rowids.size(); ++i) where[formatRowid(table.id, rows.rowids[i])] = i;
  const size_t chunk = 200;
  for (size_t from = 0; from < rows.rowids.size(); from += chunk) {
    std::string sql = "SELECT ROWID, t.* FROM " + quoteIdent(table.owner) + "." + quoteIdent(table.name) + " t WHERE ROWID IN (";
    std::vector<Param> params;
    for (size_t i = from; i < std::min(from + chunk, rows.rowids.size()); ++i) {
      sql += (i > from ? ", :R" : ":R") + std::to_string(i);
      params.push_back({"R", Value::text(formatRowid(table.id, rows.rowids[i])), ParamDirection::In});
    }
    auto c = s.executeNested(sql + ")", params);
    for (std::vector<Value> row; c->fetch(row);) {
      auto it = where.find(row[0].raw());
      if (it == where.end()) continue;
      for (size_t k = 0; k < cols.size() && k + 1 < row.size(); ++k) rows.oldValues[it->second][k] = row[k + 1];
    }
  }
}

void fireAll(ServerSession& s, const ObjectInfo& table, const std::vector<ColumnInfo>& cols, TriggerRows& rows,
             bool before) {
  auto all = triggersOf(s, table);
  all.erase(std::remove_if(all.begin(), all.end(), [&](const auto& t) { return !fires(*t, rows.kind, rows.updatedColumns); }),
            all.end());
  // :OLD is read before the rows change, for the row triggers of both timings
  if (before && rows.kind != Kind::Insert && std::any_of(all.begin(), all.end(), [](const auto& t) { return t->row; }))
    readOldRows(s, table, cols, rows);
  all.erase(std::remove_if(all.begin(), all.end(), [&](const auto& t) { return t->before != before; }), all.end());
  if (all.empty()) return;
  size_t count = rows.kind == Kind::Delete ? rows.rowids.size() : rows.newValues.size();
  auto statementLevel = [&] {
    for (auto& t : all)
      if (!t->row) run(s, *t, rows.kind, rows, cols, nullptr, nullptr);
  };
  if (before) statementLevel();  // BEFORE: the statement's triggers first
  bool anyRow = std::any_of(all.begin(), all.end(), [](const auto& t) { return t->row; });
  if (anyRow) {
    // a single-row INSERT may still read its table, as Oracle allows
    bool mutating = !(rows.kind == Kind::Insert && count == 1);
    if (mutating) tMutating.push_back(table.id);
    struct Pop {
      bool on;
      ~Pop() {
        if (on) tMutating.pop_back();
      }
    } pop{mutating};
    for (size_t i = 0; i < count; ++i)
      for (auto& t : all)
        if (t->row)
          run(s, *t, rows.kind, rows, cols, rows.kind == Kind::Delete ? nullptr : &rows.newValues[i],
              rows.oldValues.empty() ? nullptr : &rows.oldValues[i]);
  }
  if (!before) statementLevel();  // AFTER: the statement's triggers last
}

// ---- INSTEAD OF triggers -----------------------------------------------------

// What a statement on a view names, read from its text: one query giving
// each row's old values (UPDATE, DELETE) and then its new ones (INSERT: the
// values given; UPDATE: the SET values), with the binds in their order.
struct ViewRows {
  std::string query;
  std::vector<std::string> columns;  // INSERT's column list; UPDATE's SET columns
};

std::string nameText(const Token& t) { return t.kind == TokenKind::QuotedIdent ? t.text : values::asciiUpperText(t.text); }

// Tokens [from, end) split at the commas outside parentheses.
std::vector<std::pair<size_t, size_t>> commaItems(const std::vector<Token>& t, size_t from, size_t end) {
  std::vector<std::pair<size_t, size_t>> out;
  int depth = 0;
  for (size_t k = from; k <= end; ++k) {
    if (k < end && t[k].isOp("(")) ++depth;
    if (k < end && t[k].isOp(")")) --depth;
    if (k == end || (depth == 0 && t[k].isOp(","))) {
      out.push_back({from, k});
      from = k + 1;
    }
  }
  return out;
}

ViewRows viewRows(Kind kind, std::string_view sql) {
  auto t = sql::tokenize(sql);
  size_t end = t.size() - 1;
  while (end > 0 && t[end - 1].isOp(";")) --end;
  auto text = [&](size_t a, size_t b) { return std::string(sql.substr(t[a].begin, t[b - 1].end - t[a].begin)); };
  auto atDepth0 = [&](size_t from, const char* word) {
    int depth = 0;
    for (size_t k = from; k < end; ++k) {
      if (t[k].isOp("(")) ++depth;
      if (t[k].isOp(")")) --depth;
      if (depth == 0 && t[k].isIdent(word)) return k;
    }
    return end;
  };
  ViewRows out;
  size_t k = 1;
  if (kind == Kind::Delete) {
    if (t[k].isIdent("FROM")) ++k;
    out.query = "SELECT * FROM " + text(k, end);
    return out;
  }
  if (kind == Kind::Update) {
    size_t set = atDepth0(k, "SET"), where = atDepth0(set, "WHERE");
    if (set >= end) throw OraError(971, "missing SET keyword");
    // the view's rows by its alias, or by its name
    size_t qualifier = set - 1 > k && !t[set - 2].isOp(".") ? set - 1 : k;
    std::string select = "SELECT " + text(qualifier, set) + ".*";
    for (auto [a, b] : commaItems(t, set + 1, where)) {
      if (b - a >= 5 && t[a].isName() && t[a + 1].isOp(".")) a += 2;  // v.col = ...
      if (b - a < 3 || !t[a].isName() || !t[a + 1].isOp("="))
        throw OraError(1732, "data manipulation operation not legal on this view");
      out.columns.push_back(nameText(t[a]));
      select += ", " + text(a + 2, b);
    }
    out.query = select + " FROM " + text(k, set) + (where < end ? " " + text(where, end) : "");
    return out;
  }
  if (t[k].isIdent("INTO")) ++k;
  while (k < end && !t[k].isOp("(") && !t[k].isIdent("VALUES") && !t[k].isIdent("SELECT") && !t[k].isIdent("WITH")) ++k;
  if (k < end && t[k].isOp("(") && !t[k + 1].isIdent("SELECT") && !t[k + 1].isIdent("WITH")) {
    size_t close = k;
    while (close < end && !t[close].isOp(")")) ++close;
    for (auto [a, b] : commaItems(t, k + 1, close)) out.columns.push_back(nameText(t[a]));
    k = close + 1;
  }
  if (k < end && t[k].isIdent("VALUES")) {
    size_t close = end - 1;
    if (!t[k + 1].isOp("(") || !t[close].isOp(")")) throw OraError(933, "SQL command not properly ended");
    out.query = "SELECT " + text(k + 2, close) + " FROM DUAL";
  } else {
    out.query = text(k, end);
  }
  return out;
}

size_t columnIndex(const std::vector<ColumnInfo>& cols, const std::string& name) {
  for (size_t i = 0; i < cols.size(); ++i)
    if (cols[i].name == name) return i;
  throw OraError(904, "\"" + name + "\": invalid identifier");
}

// The INSTEAD OF triggers of a view run once for each row the statement
// names, with :OLD and :NEW as the view's columns; the statement counts the rows.
std::optional<int64_t> insteadOf(ServerSession& s, Kind kind, const std::vector<std::string>& target,
                                 std::string_view sql, std::vector<Param>& params) {
  auto view = s.resolveObject(target, false);
  if (!view || view->type != "VIEW") return std::nullopt;
  auto all = triggersOf(s, *view);
  std::erase_if(all, [](const auto& t) { return t->info.timing != "INSTEAD OF"; });
  if (all.empty()) return std::nullopt;
  ViewRows named = viewRows(kind, sql);
  TriggerRows rows;
  rows.kind = kind;
  if (kind == Kind::Update) rows.updatedColumns = named.columns;
  std::erase_if(all, [&](const auto& t) { return !fires(*t, kind, rows.updatedColumns); });
  if (all.empty()) return std::nullopt;
  checkAccess(s, *view, kind == Kind::Insert ? Access::Insert : kind == Kind::Update ? Access::Update : Access::Delete);
  const std::vector<ColumnInfo> cols = s.catalog().columns(view->id);
  std::vector<std::vector<Value>> found;
  {
    auto c = s.executeNested(named.query, params);
    for (std::vector<Value> row; c->fetch(row);) found.push_back(row);
  }
  // the triggers' work is one statement's: a failure undoes all of it
  const char* mark = "instead of trigger";
  bool pending = s.inTransaction();
  if (pending) s.savepoint(mark);
  try {
    for (const auto& row : found) {
      std::vector<Value> oldRow(cols.size()), newRow(cols.size());
      if (kind != Kind::Insert)
        for (size_t i = 0; i < cols.size() && i < row.size(); ++i) oldRow[i] = newRow[i] = row[i];
      if (kind == Kind::Update)
        for (size_t i = 0; i < named.columns.size() && cols.size() + i < row.size(); ++i)
          newRow[columnIndex(cols, named.columns[i])] = row[cols.size() + i];
      if (kind == Kind::Insert) {
        size_t wanted = named.columns.empty() ? cols.size() : named.columns.size();
        if (row.size() > wanted) throw OraError(913, "too many values");
        if (row.size() < wanted) throw OraError(947, "not enough values");
        for (size_t i = 0; i < row.size(); ++i)
          newRow[named.columns.empty() ? i : columnIndex(cols, named.columns[i])] = row[i];
      }
      for (auto& t : all) run(s, *t, kind, rows, cols, &newRow, &oldRow);
    }
  } catch (const OraError&) {
    if (pending) s.rollbackTo(mark);
    else s.rollbackWork();
    throw;
  }
  return static_cast<int64_t>(found.size());
}

}  // namespace

void installTriggers() {
  TriggerFiring f;
  f.wanted = [](ServerSession& s, const ObjectInfo& table, Kind kind) { return anyFor(s, table, kind); };
  f.before = [](ServerSession& s, const ObjectInfo& table, const std::vector<ColumnInfo>& cols, TriggerRows& rows) {
    fireAll(s, table, cols, rows, true);
  };
  f.after = [](ServerSession& s, const ObjectInfo& table, const std::vector<ColumnInfo>& cols, TriggerRows& rows) {
    fireAll(s, table, cols, rows, false);
  };
  f.insteadOf = insteadOf;
  f.access = [](ServerSession&, const ObjectInfo& object) {
    if (std::find(tMutating.begin(), tMutating.end(), object.id) != tMutating.end())
      throw OraError(4091, "table " + object.owner + "." + object.name + " is mutating, trigger/function may not see it");
  };
  setTriggerFiring(std::move(f));
}

}  // namespace tarvik::server::plsql
