// EXPLAIN PLAN [SET STATEMENT_ID = 'x'] [INTO t] FOR <statement>: the
// statement is translated as when it runs (its errors are the same), and
// its plan is written into the plan table through this session, so the
// table's own rules (a global temporary table's private rows, privileges)
// apply to the rows.

#include <set>

#include "server/engine/sqlite_util.h"
#include "server/session/cursor.h"
#include "server/session/plan_builder.h"
#include "server/session/server_session.h"
#include "server/sql/translator.h"

namespace tarvik::server {

namespace {

Value optionalText(const std::string& s) { return s.empty() ? Value::null() : Value::text(s); }

Value optionalNumber(const std::optional<int64_t>& v) { return v ? Value::integer(*v) : Value::null(); }

}  // namespace

std::unique_ptr<Cursor> ServerSession::runExplain(const sql::Statement& st, std::string_view sql,
                                                  std::vector<Param>& params) {
  const sql::Statement& inner = *st.explained;
  // Oracle's plan does not depend on uncommitted rows: the statement is
  // translated as if this session had no pending changes.
  struct SetAside {
    std::map<int64_t, Overlay>& overlays;
    std::map<int64_t, Overlay> pending;
    explicit SetAside(std::map<int64_t, Overlay>& o) : overlays(o) { std::swap(pending, overlays); }
    ~SetAside() { std::swap(pending, overlays); }
  };
  auto aside = std::make_unique<SetAside>(overlays_);
  sql::Translator tr(binderCatalog(), &params, st.bindCount);
  tr.setSourceText(sql);
  PlanSource source;
  source.statement = &inner;
  if (inner.kind == sql::StatementKind::Select) {
    source.sqliteSelect = tr.translateQuery(*inner.select).sql;
  } else {
    sql::DmlPlan plan = inner.kind == sql::StatementKind::Insert   ? tr.translateInsert(inner)
                        : inner.kind == sql::StatementKind::Update ? tr.translateUpdate(inner)
                                                                   : tr.translateDelete(inner);
    if (inner.kind != sql::StatementKind::Insert || inner.select) source.sqliteSelect = plan.select;
    source.target = plan.table;
  }
  source.aliases = tr.aliasObjects();
  std::vector<PlanLine> lines = BuildExecutionPlan(*this, source);
  aside.reset();

  // Only the columns the plan table has: an older table of fewer columns
  // still takes a plan.
  std::vector<std::string> into = st.intoTable.empty() ? std::vector<std::string>{"PLAN_TABLE"} : st.intoTable;
  std::optional<ObjectInfo> table = resolveObject(into);
  std::set<std::string> has;
  for (const auto& c : catalog_.columns(table->id)) has.insert(c.name);
  std::string name;
  for (size_t i = 0; i < into.size(); ++i) name += (i ? "." : "") + quoteIdent(into[i]);

  for (const PlanLine& l : lines) {
    const std::vector<std::pair<const char*, Value>> values = {
        {"STATEMENT_ID", st.hasStatementId ? Value::text(st.statementId) : Value::null()},
        {"ID", Value::integer(l.id)},
        {"PARENT_ID", l.parentId < 0 ? Value::null() : Value::integer(l.parentId)},
        {"DEPTH", Value::integer(l.depth)},
        {"POSITION", Value::integer(l.position)},
        {"OPERATION", Value::text(l.operation)},
        {"OPTIONS", optionalText(l.options)},
        {"OBJECT_OWNER", optionalText(l.objectOwner)},
        {"OBJECT_NAME", optionalText(l.objectName)},
        {"OBJECT_TYPE", optionalText(l.objectType)},
        {"OPTIMIZER", l.id == 0 ? Value::text("ALL_ROWS") : optionalText(l.objectName.empty() ? "" : "ANALYZED")},
        {"COST", optionalNumber(l.cost)},
        {"CARDINALITY", optionalNumber(l.cardinality)},
        {"BYTES", optionalNumber(l.bytes)},
        {"CPU_COST", optionalNumber(l.cpuCost)},
        {"IO_COST", optionalNumber(l.ioCost)},
    };
    std::string columns = "TIMESTAMP", marks = "SYSDATE";
    if (!has.count("TIMESTAMP")) columns.clear(), marks.clear();
    std::vector<Param> p;
    for (const auto& [column, value] : values) {
      if (!has.count(column)) continue;
      columns += (columns.empty() ? "" : ", ") + std::string(column);
      marks += (marks.empty() ? ":" : ", :") + std::to_string(p.size() + 1);
      Param param;
      param.value = value;
      p.push_back(std::move(param));
    }
    executeNested("INSERT INTO " + name + " (" + columns + ") VALUES (" + marks + ")", p);
  }
  if (autoCommit_ && callDepth_ <= 1) commitWork();
  return std::make_unique<ResultCursor>(StatementKind::Explain, 0);
}

}  // namespace tarvik::server
