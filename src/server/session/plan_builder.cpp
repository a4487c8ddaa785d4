#include "server/session/plan_builder.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <regex>
#include <set>

#include "server/engine/sqlite_util.h"
#include "server/session/server_session.h"
#include "server/sql/binder.h"

// SQLite's EXPLAIN QUERY PLAN gives a tree of lines: table accesses
// ("SCAN t1", "SEARCH t2 USING INDEX ..."), sorts ("USE TEMP B-TREE FOR
// ORDER BY"), subqueries run apart ("CO-ROUTINE t3", "LIST SUBQUERY 1"),
// compound queries and recursive steps. The lines below one parent are one
// query block: its accesses in join order, then what it does with the
// joined rows. Each block becomes Oracle's shape: the accesses joined by
// NESTED LOOPS (or HASH JOIN where SQLite builds a transient index, which
// is a hash join in all but name), subqueries under a FILTER, then COUNT,
// the grouping, DISTINCT and ORDER BY sorts. What SQLite's plan does not
// show (ROWNUM limits, an aggregate without GROUP BY) is read from the
// statement's outermost query block.

namespace tarvik::server {

namespace {

bool startsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

struct EqpLine {
  std::string detail;
  std::vector<EqpLine*> children;
};

// Estimates of one plan node; an unknown table leaves them unknown upward.
struct Estimate {
  bool known = true;
  double card = 0;
  double width = 0;  // bytes per row
  double io = 0;
  double cpu = 0;
};

struct Node {
  std::string operation, options;
  std::string owner, name, type;
  std::vector<std::unique_ptr<Node>> children;
  Estimate est;
};
using NodePtr = std::unique_ptr<Node>;

NodePtr makeNode(std::string operation, std::string options = {}) {
  auto n = std::make_unique<Node>();
  n->operation = std::move(operation);
  n->options = std::move(options);
  return n;
}

// What the statement's own query block says that SQLite's plan hides.
struct BlockHints {
  bool rownumStop = false;          // WHERE ROWNUM < n, <= n, = 1
  std::optional<double> rownumMax;  // the rows it lets through, when a literal says
  bool rownumCounted = false;       // ROWNUM read anywhere else
  bool groupBy = false;
  bool aggregate = false;
  bool orderBy = false;
};

bool isRownum(const sql::Expr& e) {
  return e.kind == sql::ExprKind::Column && e.names.size() == 1 && e.names[0] == "ROWNUM" && !e.quotedName;
}

// ROWNUM anywhere in the expression, subqueries left out (they are blocks
// of their own).
bool mentionsRownum(const sql::Expr* e) {
  if (!e) return false;
  if (isRownum(*e)) return true;
  for (const auto& a : e->args)
    if (mentionsRownum(a.get())) return true;
  return false;
}

bool isAggregateCall(const sql::Expr* e) {
  if (!e) return false;
  if (e->kind == sql::ExprKind::Function && !e->over && e->names.size() == 1) {
    const std::string& f = e->names[0];
    if (f == "COUNT" || f == "SUM" || f == "AVG" || f == "MIN" || f == "MAX" || f == "STDDEV" || f == "VARIANCE" ||
        f == "MEDIAN")
      return true;
  }
  if (e->kind == sql::ExprKind::Subquery || e->kind == sql::ExprKind::Exists || e->kind == sql::ExprKind::InSelect)
    return false;
  for (const auto& a : e->args)
    if (isAggregateCall(a.get())) return true;
  return false;
}

// A conjunct "ROWNUM < n" (or its mirror): the number of rows it keeps.
std::optional<double> rownumStop(const sql::Expr& c) {
  if (c.kind != sql::ExprKind::Binary || c.args.size() != 2) return std::nullopt;
  const sql::Expr* l = c.args[0].get();
  const sql::Expr* r = c.args[1].get();
  std::string op = c.op;
  if (isRownum(*r) && !isRownum(*l)) {
    std::swap(l, r);
    op = op == "<" ? ">" : op == ">" ? "<" : op == "<=" ? ">=" : op == ">=" ? "<=" : op;
  }
  if (!isRownum(*l) || (op != "<" && op != "<=" && op != "=")) return std::nullopt;
  if (r->kind != sql::ExprKind::Number) return r->kind == sql::ExprKind::Bind ? std::optional<double>(-1) : std::nullopt;
  double v = std::atof(r->text.c_str());
  return op == "<" ? std::max(0.0, std::ceil(v) - 1) : op == "<=" ? std::max(0.0, std::floor(v)) : (v == 1 ? 1 : 0);
}

BlockHints hintsOf(const sql::Select& s) {
  BlockHints h;
  std::vector<const sql::Expr*> where;
  sql::conjuncts(s.where.get(), where);
  for (const sql::Expr* c : where) {
    if (auto keep = rownumStop(*c)) {
      h.rownumStop = true;
      if (*keep >= 0) h.rownumMax = h.rownumMax ? std::min(*h.rownumMax, *keep) : *keep;
    } else if (mentionsRownum(c)) {
      h.rownumCounted = true;
    }
  }
  for (const auto& item : s.items) {
    if (mentionsRownum(item.expr.get())) h.rownumCounted = true;
    if (isAggregateCall(item.expr.get())) h.aggregate = true;
  }
  if (s.having) h.aggregate = true;
  h.groupBy = !s.groupBy.empty();
  h.orderBy = !s.orderBy.empty();
  return h;
}

// The simple query blocks of a compound query, left to right.
void compoundLeaves(const sql::Select& s, std::vector<const sql::Select*>& out) {
  if (s.setOp.empty()) {
    out.push_back(&s);
    return;
  }
  for (const auto& m : s.members) compoundLeaves(*m, out);
}

// ---- estimates -------------------------------------------------------------------

constexpr double kBlockBytes = 8192;
constexpr double kKeysPerLeaf = 250;

double columnWidth(const ColumnInfo& c) {
  switch (oraTypeOf(c.dataType)) {
    case OraType::Number:
    case OraType::Float: return 4;
    case OraType::Date: return 7;
    case OraType::Timestamp:
    case OraType::TimestampTz:
    case OraType::TimestampLtz: return 11;
    case OraType::Blob:
    case OraType::Clob:
    case OraType::Long:
    case OraType::LongRaw: return 40;
    default: break;
  }
  int64_t n = c.charLength > 0 ? c.charLength : c.length;
  return n > 0 ? std::max(1.0, std::min<double>(static_cast<double>(n), 2000.0) / 2) : 10;
}

double indexHeight(double rows) { return rows > kKeysPerLeaf ? 2 : 1; }

// The join of two inputs: SQLite's transient index on the inner side is
// a hash join; otherwise the inner input runs once per outer row.
NodePtr join(NodePtr outer, NodePtr inner, bool hash, bool outerJoin) {
  auto n = makeNode(hash ? "HASH JOIN" : "NESTED LOOPS", outerJoin ? "OUTER" : "");
  const Estimate& a = outer->est;
  const Estimate& b = inner->est;
  n->est.known = a.known && b.known;
  n->est.width = a.width + b.width;
  if (hash) {
    n->est.card = std::max(a.card, b.card);
    n->est.io = a.io + b.io;
    n->est.cpu = a.cpu + b.cpu + 1000 * (a.card + b.card);
  } else {
    n->est.card = a.card * std::max(b.card, outerJoin ? 1.0 : 0.0);
    n->est.io = a.io + a.card * b.io;
    n->est.cpu = a.cpu + a.card * b.cpu;
  }
  n->children.push_back(std::move(outer));
  n->children.push_back(std::move(inner));
  return n;
}

// A node over one input that passes its rows on: VIEW, FILTER, COUNT, sorts.
NodePtr over(NodePtr child, std::string operation, std::string options = {}) {
  auto n = makeNode(std::move(operation), std::move(options));
  if (child) {
    n->est = child->est;
    n->children.push_back(std::move(child));
  }
  return n;
}

NodePtr sortOver(NodePtr child, const char* options) {
  NodePtr n = over(std::move(child), "SORT", options);
  Estimate& e = n->est;
  if (std::string(options) == "AGGREGATE") e.card = 1;
  else e.cpu += 2000 + 200 * e.card * std::log2(e.card + 2);
  return n;
}

// Sums the inputs' costs; the rows are the first input's (FILTER, MINUS,
// INTERSECTION) or all of them (UNION-ALL, CONCATENATION, CONNECT BY).
void sumInputs(Node& n, bool addRows) {
  n.est = Estimate{};
  for (size_t i = 0; i < n.children.size(); ++i) {
    const Estimate& c = n.children[i]->est;
    n.est.known = n.est.known && c.known;
    n.est.io += c.io;
    n.est.cpu += c.cpu;
    n.est.width = std::max(n.est.width, c.width);
    if (addRows || i == 0) n.est.card += c.card;
  }
}

// ---- the builder -------------------------------------------------------------------

struct Access {
  NodePtr node;
  bool hash = false;
  bool outerJoin = false;
};

class Builder {
 public:
  Builder(ServerSession& s, const PlanSource& src) : s_(s), src_(src) {
    for (const auto& [alias, obj] : src.aliases) noteObject(alias, obj, 0);
  }

  NodePtr statement();

 private:
  struct Routine {
    EqpLine* line = nullptr;
    bool used = false;
  };
  struct Block {
    std::vector<std::pair<std::string, Routine>> routines;  // CO-ROUTINE / MATERIALIZE, in order
    bool recursiveStep = false;
  };

  void readPlan(const std::string& select);
  NodePtr block(const std::vector<EqpLine*>& lines, const BlockHints* hints, bool recursiveStep = false,
                bool mergeSide = false);
  Access access(const std::string& detail, Block& b);
  NodePtr routine(const std::string& name, EqpLine& line);
  NodePtr compound(EqpLine& line, const std::vector<const sql::Select*>* leaves);
  NodePtr merge(EqpLine& line, bool top);
  NodePtr multiIndex(EqpLine& line, Block& b);
  NodePtr tableAccess(const ObjectInfo& t, const std::string& how, bool search, bool& hash);
  NodePtr indexAccess(const std::string& index, const std::string& constraint, bool search, double rows);

  void noteObject(const std::string& alias, const ObjectInfo& obj, int depth);
  std::optional<ObjectInfo> tableNamed(const std::string& name);
  std::optional<ObjectInfo> objectByStore(const std::string& store);
  double rowCount(const ObjectInfo& t);
  double rowWidth(const ObjectInfo& t);

  ServerSession& s_;
  const PlanSource& src_;
  std::vector<std::unique_ptr<EqpLine>> lines_;
  std::vector<EqpLine*> top_;
  std::map<std::string, std::vector<ObjectInfo>> tables_;  // alias -> tables, the statement's own first
  std::map<std::string, size_t> tablesUsed_;
  std::map<std::string, ObjectInfo> views_;                // alias -> view object
  std::map<std::string, std::optional<ObjectInfo>> byStore_;
  std::map<int64_t, double> rows_;
};

void Builder::noteObject(const std::string& alias, const ObjectInfo& obj, int depth) {
  if (obj.type == "TABLE") {
    tables_[alias].push_back(obj);
    byStore_[obj.store] = obj;
    return;
  }
  if (obj.type != "VIEW" || depth > 8) return;
  if (depth == 0) views_[alias] = obj;
  // SQLite merges a view into the query: its tables appear under the
  // aliases its own translation gave them.
  Stmt q(s_.db(), "SELECT sql FROM sqlite_master WHERE type = 'view' AND name = ?1");
  q.bind(1, obj.store);
  if (!q.step()) return;
  static const std::regex kSource("\"((?:[^\"]|\"\")+)\" AS (\\w+)");
  std::string text = q.getText(0);
  for (auto it = std::sregex_iterator(text.begin(), text.end(), kSource); it != std::sregex_iterator(); ++it) {
    static const std::regex kDoubled("\"\"");
    std::string store = std::regex_replace((*it)[1].str(), kDoubled, "\"");
    if (auto inner = objectByStore(store)) noteObject((*it)[2].str(), *inner, depth + 1);
  }
}

std::optional<ObjectInfo> Builder::objectByStore(const std::string& store) {
  auto it = byStore_.find(store);
  if (it != byStore_.end()) return it->second;
  std::optional<ObjectInfo> found;
  Stmt q(s_.db(), "SELECT \"OBJ#\" FROM \"SYS.OBJ$\" WHERE STORE = ?1 AND TYPE IN ('TABLE', 'VIEW')");
  q.bind(1, store);
  if (q.step()) found = s_.catalog().findObjectById(q.getInt(0));
  byStore_[store] = found;
  return found;
}

// A name in SQLite's plan: the alias of a table (the statement's own, or
// one inside a merged view, taken in turn when both use it), or a table's
// own name when SQLite printed that.
std::optional<ObjectInfo> Builder::tableNamed(const std::string& name) {
  auto it = tables_.find(name);
  if (it != tables_.end()) {
    size_t& used = tablesUsed_[name];
    return it->second[std::min(used++, it->second.size() - 1)];
  }
  auto st = objectByStore(name);
  if (st && st->type == "TABLE") return st;
  return std::nullopt;
}

double Builder::rowCount(const ObjectInfo& t) {
  auto it = rows_.find(t.id);
  if (it != rows_.end()) return it->second;
  Stmt q(s_.db(), "SELECT count(*) FROM " + ServerSession::committedRows(t).from("t"));
  double n = q.step() ? static_cast<double>(q.getInt(0)) : 0;
  rows_[t.id] = n;
  return n;
}

double Builder::rowWidth(const ObjectInfo& t) {
  double w = 0;
  for (const auto& c : s_.catalog().columns(t.id)) w += columnWidth(c);
  return std::max(w, 1.0);
}

void Builder::readPlan(const std::string& select) {
  std::map<int64_t, EqpLine*> byId;
  Stmt q(s_.db(), "EXPLAIN QUERY PLAN " + select);
  while (q.step()) {
    auto line = std::make_unique<EqpLine>();
    line->detail = q.getText(3);
    auto parent = byId.find(q.getInt(1));
    (parent == byId.end() ? top_ : parent->second->children).push_back(line.get());
    byId[q.getInt(0)] = line.get();
    lines_.push_back(std::move(line));
  }
}

NodePtr Builder::statement() {
  const sql::Statement& st = *src_.statement;
  using K = sql::StatementKind;
  static const std::map<K, const char*> kTop = {{K::Select, "SELECT STATEMENT"},
                                                {K::Insert, "INSERT STATEMENT"},
                                                {K::Update, "UPDATE STATEMENT"},
                                                {K::Delete, "DELETE STATEMENT"}};
  NodePtr top = makeNode(kTop.at(st.kind));
  NodePtr body;
  if (!src_.sqliteSelect.empty()) {
    readPlan(src_.sqliteSelect);
    if (st.select && !st.select->setOp.empty()) {
      body = block(top_, nullptr);
    } else {
      BlockHints hints = st.select ? hintsOf(*st.select) : BlockHints{};
      body = block(top_, &hints);
    }
  }
  if ((st.kind == K::Update || st.kind == K::Delete) && src_.target) {
    NodePtr write = over(std::move(body), st.kind == K::Update ? "UPDATE" : "DELETE");
    write->owner = src_.target->owner;
    write->name = src_.target->name;
    write->type = "TABLE";
    body = std::move(write);
  }
  if (body) {
    top->est = body->est;
    top->children.push_back(std::move(body));
  } else {
    top->est.card = 1;
    top->est.io = 1;
    top->est.cpu = 1000;
  }
  return top;
}

NodePtr Builder::block(const std::vector<EqpLine*>& lines, const BlockHints* hints, bool recursiveStep,
                       bool mergeSide) {
  static const std::regex kConstantRows("SCAN \\d+ CONSTANT ROWS");
  Block b;
  b.recursiveStep = recursiveStep;
  std::vector<Access> accesses;
  std::vector<NodePtr> subqueries;
  bool groupSort = false, orderSort = false, distinctSort = false;
  for (EqpLine* line : lines) {
    const std::string& d = line->detail;
    if (startsWith(d, "CO-ROUTINE ") || startsWith(d, "MATERIALIZE ")) {
      b.routines.push_back({d.substr(d.find(' ') + 1), Routine{line}});
    } else if (d == "SCAN CONSTANT ROW" || std::regex_match(d, kConstantRows)) {
      // VALUES rows: nothing read
    } else if (startsWith(d, "SCAN ") || startsWith(d, "SEARCH ")) {
      accesses.push_back(access(d, b));
    } else if (startsWith(d, "COMPOUND QUERY")) {
      // the branches of the statement's own compound query read their hints
      std::vector<const sql::Select*> leaves;
      const sql::Select* own = src_.statement->select.get();
      if (&lines == &top_ && own && !own->setOp.empty()) compoundLeaves(*own, leaves);
      accesses.push_back({compound(*line, leaves.empty() ? nullptr : &leaves)});
    } else if (startsWith(d, "MERGE (")) {
      accesses.push_back({merge(*line, &lines == &top_)});
    } else if (startsWith(d, "MULTI-INDEX OR")) {
      accesses.push_back({multiIndex(*line, b)});
    } else if (d.find("SUBQUERY") != std::string::npos) {
      if (NodePtr sub = block(line->children, nullptr)) subqueries.push_back(std::move(sub));
    } else if (startsWith(d, "USE TEMP B-TREE FOR ")) {
      if (d.find("GROUP BY") != std::string::npos) groupSort = true;
      else if (d.find("DISTINCT") != std::string::npos) distinctSort = true;
      else if (d.find("ORDER BY") != std::string::npos) orderSort = !mergeSide;
    }
    // BLOOM FILTER and the like change nothing Oracle would show.
  }

  NodePtr body;
  for (Access& a : accesses) {
    if (!a.node) continue;
    body = body ? join(std::move(body), std::move(a.node), a.hash, a.outerJoin) : std::move(a.node);
  }
  if (!subqueries.empty()) {
    auto filter = makeNode("FILTER");
    if (body) filter->children.push_back(std::move(body));
    for (auto& sub : subqueries) filter->children.push_back(std::move(sub));
    sumInputs(*filter, false);
    body = std::move(filter);
  }
  // A sort that the statement's own block did not ask for belongs to a
  // view SQLite merged into it, which Oracle keeps apart under its ROWNUM.
  if (orderSort && hints && !hints->orderBy) {
    body = over(sortOver(std::move(body), "ORDER BY"), "VIEW");
    orderSort = false;
  }
  if (hints && (hints->rownumStop || hints->rownumCounted)) {
    body = over(std::move(body), "COUNT", hints->rownumStop ? "STOPKEY" : "");
    if (hints->rownumMax) body->est.card = std::min(body->est.card, *hints->rownumMax);
  }
  if (groupSort || (hints && hints->groupBy)) body = sortOver(std::move(body), groupSort ? "GROUP BY" : "GROUP BY NOSORT");
  else if (hints && hints->aggregate) body = sortOver(std::move(body), "AGGREGATE");
  if (distinctSort) body = sortOver(std::move(body), "UNIQUE");
  if (orderSort) body = sortOver(std::move(body), "ORDER BY");
  return body;
}

// "SCAN t1", "SEARCH t2 USING INDEX SCOTT.PK_DEPT (DEPTNO=?) LEFT-JOIN" ...
Access Builder::access(const std::string& detail, Block& b) {
  const bool search = startsWith(detail, "SEARCH ");
  std::string rest = detail.substr(search ? 7 : 5);
  Access a;
  if (rest.size() >= 10 && rest.compare(rest.size() - 10, 10, " LEFT-JOIN") == 0) {
    a.outerJoin = true;
    rest.erase(rest.size() - 10);
  }
  size_t usingAt = rest.find(" USING ");
  std::string name = rest.substr(0, usingAt);
  std::string how = usingAt == std::string::npos ? std::string() : rest.substr(usingAt + 7);

  for (auto& [routineName, r] : b.routines)
    if (routineName == name) {
      r.used = true;
      a.node = routine(name, *r.line);
      return a;
    }
  if (auto t = tableNamed(name)) {
    a.node = tableAccess(*t, how, search, a.hash);
    return a;
  }
  // A WITH query or a CONNECT BY read under an alias of its own.
  for (auto& [routineName, r] : b.routines)
    if (!r.used) {
      r.used = true;
      a.node = routine(routineName, *r.line);
      return a;
    }
  if (b.recursiveStep) {
    a.node = makeNode("CONNECT BY PUMP");
    return a;
  }
  // A table of the server's own dictionary: read, but no object to name.
  a.node = makeNode("TABLE ACCESS", how.empty() ? "FULL" : "BY INDEX ROWID");
  a.node->est.known = false;
  return a;
}

NodePtr Builder::tableAccess(const ObjectInfo& t, const std::string& how, bool search, bool& hash) {
  const double rows = rowCount(t);
  const double width = rowWidth(t);
  const double blocks = std::max(1.0, std::ceil(rows * width / kBlockBytes));
  auto named = [&](NodePtr n) {
    n->owner = t.owner;
    n->name = t.name;
    n->type = "TABLE";
    return n;
  };
  if (t.owner == "SYS" && t.name == "DUAL") {
    auto n = makeNode("FAST DUAL");
    n->est = {true, 1, 0, 2, 1000};
    return n;
  }
  if (how.empty() || startsWith(how, "AUTOMATIC ")) {
    hash = !how.empty();
    auto n = named(makeNode("TABLE ACCESS", "FULL"));
    n->est = {true, rows, width, blocks + 1, 10000 + 150 * rows};
    return n;
  }
  if (startsWith(how, "INTEGER PRIMARY KEY")) {
    bool one = how.find("(rowid=?)") != std::string::npos;
    auto n = named(makeNode("TABLE ACCESS", one ? "BY USER ROWID" : "BY ROWID RANGE"));
    double card = one ? 1 : std::max(1.0, std::ceil(rows / 20));
    n->est = {true, card, width, one ? 1 : std::ceil(blocks / 20) + 1, 1000 + 150 * card};
    return n;
  }
  const bool covering = startsWith(how, "COVERING INDEX ");
  std::string index = how.substr(how.find("INDEX ") + 6);
  std::string constraint;
  if (size_t p = index.find(" ("); p != std::string::npos) {
    constraint = index.substr(p + 2);
    index.erase(p);
  }
  NodePtr ix = indexAccess(index, constraint, search, rows);
  if (covering) return ix;
  auto n = named(makeNode("TABLE ACCESS", "BY INDEX ROWID"));
  const Estimate& e = ix->est;
  n->est = {true, e.card, width, e.io + std::min(e.card, blocks), e.cpu + 150 * e.card};
  n->children.push_back(std::move(ix));
  return n;
}

// An index named "OWNER.NAME" (the SQLite index behind an Oracle index or
// key); a search naming every column of a unique one with "=" finds one row.
NodePtr Builder::indexAccess(const std::string& index, const std::string& constraint, bool search, double rows) {
  int columns = 0;
  bool uniqueIndex = false;
  {
    Stmt q(s_.db(), "SELECT count(*), (SELECT \"unique\" FROM pragma_index_list((SELECT tbl_name FROM sqlite_master "
                    "WHERE type = 'index' AND name = ?1)) WHERE name = ?1) FROM pragma_index_info(?1)");
    q.bind(1, index);
    if (q.step()) {
      columns = static_cast<int>(q.getInt(0));
      uniqueIndex = q.getInt(1) != 0;
    }
  }
  int equal = 0;
  static const std::regex kEqual("(^|[^<>!])=\\?");
  for (auto it = std::sregex_iterator(constraint.begin(), constraint.end(), kEqual); it != std::sregex_iterator(); ++it)
    ++equal;
  const bool unique = uniqueIndex && search && columns > 0 && equal >= columns;
  NodePtr n = makeNode("INDEX", !search ? "FULL SCAN" : unique ? "UNIQUE SCAN" : "RANGE SCAN");
  if (size_t dot = index.find('.'); dot != std::string::npos && !startsWith(index, "sqlite_")) {
    n->owner = oracleIdent(index.substr(0, dot));
    n->name = oracleIdent(index.substr(dot + 1));
    n->type = uniqueIndex ? "INDEX (UNIQUE)" : "INDEX";
  }
  const double height = indexHeight(rows);
  const double keyWidth = 10.0 * std::max(columns, 1);
  if (!search) n->est = {true, rows, keyWidth, std::ceil(rows / kKeysPerLeaf) + 1, 8000 + 100 * rows};
  else if (unique) n->est = {true, 1, keyWidth, height, 1000};
  else {
    double card = std::max(1.0, std::ceil(rows / 20));
    n->est = {true, card, keyWidth, height + std::ceil(card / kKeysPerLeaf), 1000 + 100 * card};
  }
  return n;
}

// A subquery SQLite runs apart: a recursive walk (CONNECT BY), a view or
// WITH query Oracle keeps as a VIEW, or a wrapper of the translation's own
// that Oracle has no line for.
NodePtr Builder::routine(const std::string& name, EqpLine& line) {
  const EqpLine* setup = nullptr;
  const EqpLine* step = nullptr;
  for (const EqpLine* c : line.children) {
    if (c->detail == "SETUP") setup = c;
    if (c->detail == "RECURSIVE STEP") step = c;
  }
  if (setup && step) {
    auto n = makeNode("CONNECT BY", "WITH FILTERING");
    if (NodePtr start = block(setup->children, nullptr)) n->children.push_back(std::move(start));
    if (NodePtr walk = block(step->children, nullptr, true)) n->children.push_back(std::move(walk));
    sumInputs(*n, true);
    return n;
  }
  NodePtr inner = block(line.children, nullptr);
  auto view = views_.find(name);
  if (view != views_.end()) {
    NodePtr n = over(std::move(inner), "VIEW");
    n->owner = view->second.owner;
    n->name = view->second.name;
    n->type = "VIEW";
    return n;
  }
  // A table with changes pending in this transaction is read as its rows
  // and the pending ones: still a full scan of the table.
  if (auto t = tables_.find(name); t != tables_.end()) {
    bool hash = false;
    return tableAccess(t->second.front(), {}, false, hash);
  }
  static const std::regex kFromAlias("t\\d+");
  if (std::regex_match(name, kFromAlias) || startsWith(name, "w$")) return over(std::move(inner), "VIEW");
  return inner;
}

// One more branch of a compound query, in SQLite's order (left-deep):
// UNION ALL branches share one UNION-ALL; UNION removes duplicates with a
// SORT UNIQUE over it; MINUS and INTERSECT compare sorted inputs.
NodePtr combine(NodePtr acc, NodePtr branch, const std::string& op) {
  if (!acc) return branch;
  if (!branch) return acc;
  if (op == "UNION ALL" || op == "UNION") {
    if (op == "UNION" && acc->operation == "SORT" && acc->options == "UNIQUE" && acc->children.size() == 1 &&
        acc->children[0]->operation == "UNION-ALL")
      acc = std::move(acc->children[0]);
    if (acc->operation != "UNION-ALL") {
      auto u = makeNode("UNION-ALL");
      u->children.push_back(std::move(acc));
      acc = std::move(u);
    }
    acc->children.push_back(std::move(branch));
    sumInputs(*acc, true);
    return op == "UNION" ? sortOver(std::move(acc), "UNIQUE") : std::move(acc);
  }
  auto n = makeNode(op == "EXCEPT" ? "MINUS" : "INTERSECTION");
  n->children.push_back(sortOver(std::move(acc), "UNIQUE"));
  n->children.push_back(sortOver(std::move(branch), "UNIQUE"));
  sumInputs(*n, false);
  return n;
}

// "COMPOUND QUERY": the left-most branch, then one line per operator
// ("UNION ALL", "UNION USING TEMP B-TREE", "EXCEPT USING TEMP B-TREE" ...).
NodePtr Builder::compound(EqpLine& line, const std::vector<const sql::Select*>* leaves) {
  NodePtr acc;
  const bool hinted = leaves && leaves->size() == line.children.size();
  for (size_t i = 0; i < line.children.size(); ++i) {
    EqpLine& part = *line.children[i];
    BlockHints hints;
    if (hinted) hints = hintsOf(*(*leaves)[i]);
    NodePtr branch = block(part.children, hinted ? &hints : nullptr);
    std::string op = part.detail.substr(0, part.detail.find(" USING "));
    acc = combine(std::move(acc), std::move(branch), op);
  }
  return acc;
}

// "MERGE (UNION)": a compound query with ORDER BY, both sides sorted and
// merged; the sides' sorts are the merge's own.
NodePtr Builder::merge(EqpLine& line, bool top) {
  const std::string& d = line.detail;
  std::string op = d.substr(7, d.size() - 8);
  NodePtr left, right;
  for (EqpLine* side : line.children) {
    NodePtr n = block(side->children, nullptr, false, true);
    (side->detail == "LEFT" ? left : right) = std::move(n);
  }
  NodePtr n = combine(std::move(left), std::move(right), op);
  if (top && op == "UNION ALL" && n) n = sortOver(std::move(n), "ORDER BY");
  return n;
}

// An OR over several indexes: each index's rows, concatenated.
NodePtr Builder::multiIndex(EqpLine& line, Block& b) {
  auto n = makeNode("CONCATENATION");
  for (EqpLine* part : line.children)
    for (EqpLine* scan : part->children)
      if (startsWith(scan->detail, "SEARCH ") || startsWith(scan->detail, "SCAN "))
        if (Access a = access(scan->detail, b); a.node) n->children.push_back(std::move(a.node));
  sumInputs(*n, true);
  return n;
}

std::optional<int64_t> whole(bool known, double v) {
  if (!known) return std::nullopt;
  return static_cast<int64_t>(std::llround(v));
}

void flatten(Node& n, int parent, int depth, int position, std::vector<PlanLine>& out) {
  PlanLine l;
  l.id = static_cast<int>(out.size());
  l.parentId = parent;
  l.depth = depth;
  l.position = position;
  l.operation = n.operation;
  l.options = n.options;
  l.objectOwner = n.owner;
  l.objectName = n.name;
  l.objectType = n.type;
  const Estimate& e = n.est;
  l.cardinality = whole(e.known, std::max(e.card, e.card > 0 ? 1.0 : 0.0));
  l.bytes = whole(e.known && e.width > 0, e.card * e.width);
  l.ioCost = whole(e.known, e.io);
  l.cpuCost = whole(e.known, e.cpu);
  l.cost = whole(e.known, e.io + std::ceil(e.cpu / 1e6));
  if (parent < 0 && l.cost) l.position = static_cast<int>(*l.cost);
  out.push_back(l);
  int child = 0;
  for (auto& c : n.children) flatten(*c, l.id, depth + 1, ++child, out);
}

}  // namespace

std::vector<PlanLine> BuildExecutionPlan(ServerSession& session, const PlanSource& source) {
  Builder b(session, source);
  NodePtr top = b.statement();
  std::vector<PlanLine> out;
  flatten(*top, -1, 0, 0, out);
  return out;
}

}  // namespace tarvik::server
