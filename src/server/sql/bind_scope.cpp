// Names in their scopes: the FROM items of a query (tables and views
// through synonyms, WITH items, inline views, joins) and the columns,
// pseudo-columns and sequences an expression names.

#include <utility>

#include "server/engine/hooks.h"
#include "server/engine/sqlite_util.h"
#include "server/sql/binder.h"
#include "server/sql/parser.h"
#include "server/types/udt.h"
#include "server/values/utf8.h"

namespace tarvik::server::sql {

Binder::Binder(BinderCatalog& catalog, const std::vector<Param>* params) : catalog_(catalog), params_(params) {}

Binder::~Binder() = default;

// Nested queries bound by the same Binder draw from one counter, so their SQL aliases do not
// collide.
std::string Binder::newAlias() { return "t" + std::to_string(++aliasSeq_); }

// The range runs from b up to but not including e. An end past the text is cut back to it; an
// empty range or a start past the text gives an empty string.
std::string Binder::sourceText(size_t b, size_t e) const {
  if (b >= text_.size() || e <= b) return {};
  return std::string(text_.substr(b, std::min(e, text_.size()) - b));
}

std::string invalidIdentifier(const std::vector<std::string>& names) {
  std::string s;
  for (size_t i = 0; i < names.size(); ++i) s += (i ? "." : "") + std::string("\"") + names[i] + "\"";
  return s + ": invalid identifier";
}

// `unqualified` skips the names in s.hidden, the right-hand columns that bindJoin merged by USING.
// `index` is written only when a column is found.
const BoundSource::Column* findColumn(const BoundSource& s, const std::string& name, bool unqualified,
                                      size_t* index) {
  if (unqualified && s.hidden.count(name)) return nullptr;
  const BoundSource::Column* found = nullptr;
  for (size_t i = 0; i < s.cols.size(); ++i) {
    if (s.cols[i].name != name) continue;
    // an inline view with two columns of one name
    if (found) throw OraError(918, "column ambiguously defined");
    // The loop goes on after a hit so that a second column of the same name is noticed.
    found = &s.cols[i];
    if (index) *index = i;
  }
  return found;
}

// An alias replaces the table's name: after FROM emp e, e.x matches but emp.x and hr.emp.x do not.
// Qualifiers of three or more parts match nothing.
bool matchesQualifier(const BoundSource& s, const std::vector<std::string>& q) {
  if (q.size() == 1) return s.alias.empty() ? s.table == q[0] : s.alias == q[0];
  if (q.size() == 2) return s.alias.empty() && s.owner == q[0] && s.table == q[1];
  return false;
}

namespace {

// A SQLite view the dictionary defined without column rows: its declared types.
std::vector<BoundSource::Column> declaredColumns(BinderCatalog& catalog, const ObjectInfo& o) {
  std::vector<BoundSource::Column> cols;
  for (const DeclaredColumn& c : catalog.declaredColumns(o.store)) {
    const std::string& name = c.name;
    std::string decl = values::asciiUpperText(c.type);
    // The type that stays when the declared one cannot be parsed and does not look numeric.
    ColumnDesc d = varcharType(4000);
    try {
      Parser p(decl.empty() ? "VARCHAR2(4000)" : decl);
      TypeSpec ts = p.parseType();
      ColumnInfo ci = columnFromType(ts);
      ci.name = name;
      d = ci.describe();
    } catch (const OraError&) {
      // Reached for a declaration the parser refuses. One containing INT or NUM becomes NUMBER;
      // anything else keeps VARCHAR2(4000).
      if (decl.find("INT") != std::string::npos || decl.find("NUM") != std::string::npos) d = numberType();
    }
    // Set after both paths, since a successful parse replaces d along with its name.
    d.name = oracleIdent(name);
    cols.push_back({d.name, name, d});
  }
  return cols;
}

std::vector<BoundSource::Column> columnsOf(BinderCatalog& catalog, const ObjectInfo& o) {
  std::vector<BoundSource::Column> cols;
  for (const auto& c : catalog.columns(o.id)) {
    ColumnDesc d = c.describe();
    catalog.describeUserType(o.owner, c.typeOwner, d);
    cols.push_back({c.name, storeIdent(c.name), d});
  }
  // The declared types are only a fallback for an object without column rows that does have a
  // SQLite relation behind it.
  if (cols.empty() && !o.store.empty()) return declaredColumns(catalog, o);
  return cols;
}

}  // namespace

// The select owns the source and the scope only points at it. The source sits behind a unique_ptr,
// so that pointer stays good when owner.sources grows. Sources are appended in FROM order, which
// bindJoin relies on to tell its two sides apart.
BoundSource& Binder::addSource(BoundSelect& owner, Scope& scope) {
  owner.sources.push_back(std::make_unique<BoundSource>());
  BoundSource& s = *owner.sources.back();
  scope.sources.push_back(&s);
  return s;
}

// Tries a WITH item first, then the catalog. A view is checked for access, compiled again if need
// be, and expanded from its text when possible; otherwise it is read like a table through its
// SQLite view.
std::unique_ptr<BoundFrom> Binder::bindTable(const TableRef& t, BoundSelect& owner, Scope& scope) {
  // Both flags hold for one table only. They are taken and cleared before any return, so that
  // tables bound later, such as those under a view, do not inherit them.
  const bool unindexed = std::exchange(targetUnindexed_, false);
  const bool keysLater = std::exchange(keysLater_, false);
  auto from = std::make_unique<BoundFrom>();
  std::string sqlAlias = newAlias();
  // Only a bare name without a link can be a WITH item, and it then hides a table of the same
  // name.
  if (t.names.size() == 1 && t.link.empty()) {
    auto it = ctes_.find(t.names[0]);
    if (it != ctes_.end()) {
      BoundSource& src = addSource(owner, scope);
      src.sqlAlias = sqlAlias;
      src.alias = t.alias;
      src.table = t.names[0];
      for (size_t i = 0; i < it->second.columns.size(); ++i)
        src.cols.push_back({it->second.columns[i].name, it->second.sqlNames[i], it->second.columns[i]});
      from->kind = BoundFrom::Kind::Cte;
      from->store = "w$" + storeIdent(t.names[0]);
      from->source = &src;
      return from;
    }
  }
  // The result of resolveObject is dereferenced unchecked, so with `true` it has to return an
  // object or throw. bindSequence passes false and tests for none itself.
  std::string link;
  // A name behind a link is not looked for here.
  ObjectInfo obj = t.link.empty() ? *catalog_.resolveObject(t.names, true, &link) : ObjectInfo{};
  // A link written in the query and one that resolveObject reports through `link` end the same
  // way: no remote table is bound here.
  if (!t.link.empty() || !link.empty()) {
    catalog_.resolveLink(t.link.empty() ? link : t.link);
    throw OraError(2019, "connection description for remote database not found");
  }
  if (obj.type != "TABLE" && obj.type != "VIEW" && obj.type != "MATERIALIZED VIEW")
    throw OraError(obj.type == "SEQUENCE" ? 2201 : 4044,
                   obj.type == "SEQUENCE" ? "sequence not allowed here"
                                          : "procedure, function, package, or type is not allowed here");
  // A view over a link has no SQLite view: only a statement whose tables
  // are all behind that link reads it (on the linked database).
  if (obj.type == "VIEW" && obj.status == "VALID" && obj.store.empty())
    throw OraError(2019, "connection description for remote database not found");
  // Comes before the compilation below, so a user without access does not set it off.
  catalog_.checkAccess(obj, Access::Select);
  // a view that a change made INVALID (or a FORCE view that never
  // compiled) compiles again before it is read
  if (obj.type == "VIEW" && (obj.status == "INVALID" || obj.store.empty())) {
    catalog_.compileView(obj);
    // obj is a copy from before the compilation, so its status and store have to be read again.
    obj = *catalog_.findObjectById(obj.id);
  }
  if (obj.type == "VIEW") {
    // readsViewText can fill this list even when the view's text is not used in the end; the loop
    // below then records those reads.
    std::vector<TableRead> under;
    if (readsViewText(obj, under))
      if (auto view = bindViewText(t, obj, owner, scope)) return view;
    // read through the SQLite view: as the tables' committed rows
    for (TableRead& r : under) {
      r.exclude.reset();
      reads_.push_back(r);
    }
  }
  // Only objects read through their own store are entered here. WITH items and expanded views have
  // returned already.
  aliasObjects_[sqlAlias] = obj;
  BoundSource& src = addSource(owner, scope);
  src.sqlAlias = sqlAlias;
  src.alias = t.alias;
  src.owner = obj.owner;
  src.table = obj.name;
  src.objectId = obj.id;
  src.cols = columnsOf(catalog_, obj);
  from->kind = BoundFrom::Kind::Table;
  from->store = obj.store;
  from->source = &src;
  if (obj.type == "TABLE") from->order = catalog_.scanOrder(obj);
  // Either one-shot flag taken at the top selects the pending overlay in place of the usual one.
  from->overlay = unindexed || keysLater ? catalog_.pendingOverlay(obj.id) : catalog_.overlay(obj.id);
  // Views and temporary tables add no read of their own here. The read must be pushed first,
  // because inflight is taken from that entry.
  if (obj.type != "VIEW" && !obj.temporary) {
    reads_.push_back(catalog_.tableRead(obj));
    from->inflight = reads_.back().exclude;
  }
  if (!t.partition.empty()) {
    if (obj.type != "TABLE") throw OraError(14501, "object is not partitioned");
    from->filter = catalog_.partitionFilter(obj, t.partition, t.subpartition);
  }
  // A table always has a ROWID here; a view has one only if its rows carry a rowid column. lookup
  // passes over sources without hasRowid when ROWID is unqualified.
  if (obj.type == "TABLE" || from->rows().rowidColumn()) {
    src.hasRowid = true;
    src.rowidSql = from->rows().rowid(src.sqlAlias);
  }
  return from;
}

std::unique_ptr<BoundFrom> Binder::bindFrom(const TableRef& t, BoundSelect& owner, Scope& scope, Scope* outer) {
  switch (t.kind) {
    case TableRef::Kind::Table:
      return bindTable(t, owner, scope);
    case TableRef::Kind::Subquery: {
      auto from = std::make_unique<BoundFrom>();
      from->kind = BoundFrom::Kind::Subquery;
      // An inline view is bound against `outer`, not `scope`, so it cannot name the other items of
      // its own FROM clause.
      from->select = bindSelect(*t.select, outer, false);
      BoundSource& src = addSource(owner, scope);
      src.sqlAlias = newAlias();
      src.alias = t.alias;
      const BoundSelect& sub = *from->select;
      for (size_t i = 0; i < sub.columns.size(); ++i) src.cols.push_back({sub.columns[i].name, sub.sqlNames[i], sub.columns[i]});
      from->source = &src;
      return from;
    }
    case TableRef::Kind::Join:
      return bindJoin(t, owner, scope, outer);
    case TableRef::Kind::Collection:
      return bindCollection(t, owner, scope);
  }
  return nullptr;
}

// The rows of a collection; a collection of objects gives a column per
// attribute, any other one COLUMN_VALUE. Earlier FROM items may be named.
std::unique_ptr<BoundFrom> Binder::bindCollection(const TableRef& t, BoundSelect& owner, Scope& scope) {
  auto from = std::make_unique<BoundFrom>();
  from->kind = BoundFrom::Kind::Collection;
  // Bound before this item's own source is added, so the expression sees the earlier FROM items
  // but not itself.
  from->collection = bindExpr(*t.collection, scope);
  std::optional<types::UserType> type;
  if (from->collection->type.type == OraType::Collection)
    type = catalog_.findUserType(from->collection->type.typeName);
  // Covers both an expression that is no collection and a collection type the catalog does not
  // know.
  if (!type) throw OraError(22905, "cannot access rows from a non-nested table item");
  BoundSource& src = addSource(owner, scope);
  src.sqlAlias = newAlias();
  src.alias = t.alias;
  const std::vector<ColumnDesc> cols = catalog_.collectionColumns(*type);
  // The SQL names are positional, c0, c1 and so on, whatever the attributes are called.
  for (size_t i = 0; i < cols.size(); ++i) src.cols.push_back({cols[i].name, "c" + std::to_string(i), cols[i]});
  // Objects are split into their attributes, except where the only column is COLUMN_VALUE and the
  // element is passed on whole.
  from->spread = type->element.type == OraType::Object && !(cols.size() == 1 && cols[0].name == "COLUMN_VALUE");
  from->source = &src;
  return from;
}

namespace {

// True when the expression or one of its arguments, at any depth, reads a column or the ROWID of
// one of the sources.
bool readsSource(const BoundExpr& e, const std::set<const BoundSource*>& sources) {
  if ((e.kind == BoundKind::Column || e.kind == BoundKind::RowId) && sources.count(e.source)) return true;
  for (const auto& a : e.args)
    if (a && readsSource(*a, sources)) return true;
  return false;
}

bool holdsSubquery(const BoundExpr& e) {
  if (e.select) return true;
  for (const auto& a : e.args)
    if (a && holdsSubquery(*a)) return true;
  return false;
}

// An outer join's condition on the outer-joined side compares none of its
// columns with a subquery (ORA-01799), as with (+).
void refuseOuterSubqueries(const BoundExpr& on, const std::set<const BoundSource*>& inner) {
  // Each side of an AND is judged alone, so ON a.x = b.x AND a.y = (SELECT ...) passes when b is
  // the outer-joined side: no single condition has both b's column and the subquery. An OR is
  // judged as a whole.
  if (on.kind == BoundKind::Logical && on.text == "AND") {
    for (const auto& a : on.args) refuseOuterSubqueries(*a, inner);
    return;
  }
  if (holdsSubquery(on) && readsSource(on, inner))
    throw OraError(1799, "a column may not be outer-joined to a subquery");
}

}  // namespace

std::unique_ptr<BoundFrom> Binder::bindJoin(const TableRef& t, BoundSelect& owner, Scope& scope, Scope* outer) {
  auto from = std::make_unique<BoundFrom>();
  from->kind = BoundFrom::Kind::Join;
  from->joinType = t.joinType;
  // Binding only appends to scope.sources, so positions mark the sides: the left items are
  // firstLeft up to firstRight, the right ones from firstRight to the end.
  size_t firstLeft = scope.sources.size();
  from->left = bindFrom(*t.left, owner, scope, outer);
  size_t firstRight = scope.sources.size();
  from->right = bindFrom(*t.right, owner, scope, outer);
  std::vector<std::string> usingCols = t.usingColumns;
  // A natural join becomes a USING join over the column names that both sides have. Without such a
  // name no condition comes from here.
  if (t.natural) {
    for (size_t i = firstRight; i < scope.sources.size(); ++i)
      for (const auto& c : scope.sources[i]->cols)
        for (size_t j = 0; j < firstRight; ++j)
          if (findColumn(*scope.sources[j], c.name, false)) usingCols.push_back(c.name);
  }
  if (!usingCols.empty()) {
    for (const auto& c : usingCols) {
      BoundFrom::UsingPair pair{nullptr, 0, nullptr, 0};
      // The first left source that shows the column wins. In a JOIN b USING (x) JOIN c USING (x),
      // b.x is hidden by the first join, so c.x is paired with a.x.
      for (size_t j = 0; j < firstRight && !pair.left; ++j)
        if (findColumn(*scope.sources[j], c, true, &pair.leftColumn)) pair.left = scope.sources[j];
      BoundSource* right = nullptr;
      for (size_t j = firstRight; j < scope.sources.size() && !right; ++j)
        if (findColumn(*scope.sources[j], c, true, &pair.rightColumn)) right = scope.sources[j];
      if (!pair.left || !right) throw OraError(904, "\"" + c + "\": invalid identifier");
      pair.right = right;
      from->usingPairs.push_back(pair);
      // From here on an unqualified c means the left column and is not ambiguous. The right one
      // can still be named with its qualifier, since lookup then ignores hidden.
      right->hidden.insert(c);
    }
  } else if (t.on) {
    if (hasOuterMark(t.on.get())) throw OraError(25156, "old style outer join (+) cannot be used with ANSI joins");
    requireCondition(*t.on);
    // The condition sees the sources bound so far and the enclosing scopes, but a scope of its own
    // keeps noOuterJoin from affecting the rest of the query.
    Scope onScope;
    onScope.sources = scope.sources;
    onScope.parent = scope.parent;
    onScope.noOuterJoin = true;
    from->on = bindExpr(*t.on, onScope);
    if (t.joinType == "LEFT" || t.joinType == "RIGHT") {
      bool left = t.joinType == "LEFT";
      // The side that may be filled with NULLs: the right items for LEFT, the left items for
      // RIGHT.
      std::set<const BoundSource*> inner(scope.sources.begin() + static_cast<std::ptrdiff_t>(left ? firstRight : firstLeft),
                                         scope.sources.begin() + static_cast<std::ptrdiff_t>(left ? scope.sources.size() : firstRight));
      refuseOuterSubqueries(*from->on, inner);
    }
  }
  return from;
}

// Returns null for a name that is no pseudo-column, and bindColumn then goes on to the columns.
// Hierarchical ones look outward through the parent scopes and bind to the nearest source that
// supports them.
BoundExprPtr Binder::bindPseudoColumn(const Expr& e, Scope& scope) {
  // LEVEL belongs to a hierarchical query (ORA-01788)
  auto walkRequired = [](const Scope& from) {
    for (const Scope* sc = &from; sc; sc = sc->parent)
      for (const BoundSource* s : sc->sources)
        if (s->hasLevel) return;
    throw OraError(1788, "CONNECT BY clause required in this query block");
  };
  const std::string& last = e.names.back();
  auto pseudo = [](Pseudo p, ColumnDesc type) {
    auto b = std::make_unique<BoundExpr>();
    b->kind = BoundKind::Pseudo;
    b->pseudo = p;
    b->type = std::move(type);
    return b;
  };
  if (last == "SYSDATE" || last == "CURRENT_DATE") return pseudo(Pseudo::Sysdate, dateType());
  if (last == "SYSTIMESTAMP" || last == "CURRENT_TIMESTAMP") return pseudo(Pseudo::Systimestamp, timestampType(true));
  if (last == "LOCALTIMESTAMP") return pseudo(Pseudo::LocalTimestamp, timestampType(false));
  if (last == "USER") return pseudo(Pseudo::User, varcharType(30));
  if (last == "UID") return pseudo(Pseudo::Uid, numberType());
  if (last == "ROWNUM") return pseudo(Pseudo::Rownum, numberType());
  if (last == "CONNECT_BY_ISLEAF") {
    for (Scope* sc = &scope; sc; sc = sc->parent)
      for (BoundSource* s : sc->sources)
        if (s->hasLevel) {
          // Marks the source itself, so that whoever builds its rows knows the leaf flag is
          // wanted.
          s->usesIsLeaf = true;
          auto b = std::make_unique<BoundExpr>();
          // Shares its kind with CONNECT_BY_ISCYCLE. The text tells them apart, as the node for
          // that one, built below, sets none.
          b->kind = BoundKind::IsCycle;
          b->text = last;
          b->source = s;
          b->type = numberType();
          return b;
        }
    throw OraError(976, "Specified pseudocolumn or operator not allowed here.");
  }
  if (last != "LEVEL" && last != "CONNECT_BY_ISCYCLE") return nullptr;
  if (last == "LEVEL") walkRequired(scope);
  for (Scope* sc = &scope; sc; sc = sc->parent)
    for (BoundSource* s : sc->sources) {
      if (last == "LEVEL" ? !s->hasLevel : !s->hasIsCycle) {
        // This source is hierarchical but does not track cycles, so the search ends with the more
        // precise error instead of going on outward.
        if (last == "CONNECT_BY_ISCYCLE" && s->hasLevel)
          throw OraError(30930, "NOCYCLE keyword is required with CONNECT_BY_ISCYCLE pseudocolumn");
        continue;
      }
      auto b = std::make_unique<BoundExpr>();
      b->kind = last == "LEVEL" ? BoundKind::Level : BoundKind::IsCycle;
      b->source = s;
      b->type = numberType();
      return b;
    }
  // Only CONNECT_BY_ISCYCLE gets here, with no hierarchical source in sight; for LEVEL,
  // walkRequired has thrown already.
  throw OraError(976, "Specified pseudocolumn or operator not allowed here.");
}

namespace {

// The source a column name refers to in one scope, or none; `col` and
// `column` receive the column (not for ROWID).
BoundSource* lookup(const std::vector<BoundSource*>& sources, const Expr& e, bool rowid, size_t& column,
                    int& sourceIndex) {
  const auto& names = e.names;
  const std::string& last = names.back();
  BoundSource* found = nullptr;
  // With a qualifier the first matching source decides: if it lacks the column, that is an error
  // and outer scopes are not tried. A qualified ROWID is returned even from a source without one,
  // which bindColumn then refuses.
  if (names.size() > 1) {
    std::vector<std::string> q(names.begin(), names.end() - 1);
    for (size_t i = 0; i < sources.size(); ++i) {
      if (!matchesQualifier(*sources[i], q)) continue;
      sourceIndex = static_cast<int>(i);
      if (!rowid && !findColumn(*sources[i], last, false, &column)) throw OraError(904, invalidIdentifier(names));
      return sources[i];
    }
    return nullptr;
  }
  // Without a qualifier all sources are scanned, so that a second match is reported as ambiguous
  // rather than ignored.
  bool haveCol = false;
  for (size_t i = 0; i < sources.size(); ++i) {
    if (rowid) {
      if (!sources[i]->hasRowid) continue;
      if (found) throw OraError(918, "column ambiguously defined");
    } else {
      size_t index = 0;
      if (!findColumn(*sources[i], last, true, &index)) continue;
      if (haveCol) throw OraError(918, "column ambiguously defined");
      haveCol = true;
      column = index;
    }
    found = sources[i];
    sourceIndex = static_cast<int>(i);
  }
  // Null sends bindColumn on to the enclosing scope.
  return found;
}

}  // namespace

// The order decides what a name means: pseudo-column, column from the innermost scope outward,
// NULL and the time zones, sequence, package constant or function. A quoted name skips the special
// words.
BoundExprPtr Binder::bindColumn(const Expr& e, Scope& scope) {
  const auto& names = e.names;
  const std::string& last = names.back();
  if (names.size() == 1 && !e.quotedName)
    if (BoundExprPtr p = bindPseudoColumn(e, scope)) return p;
  bool rowid = last == "ROWID" && !e.quotedName;
  // The first scope with a match ends the search, so an inner column hides an outer one of the
  // same name without being ambiguous.
  for (Scope* sc = &scope; sc; sc = sc->parent) {
    size_t column = 0;
    int sourceIndex = -1;
    BoundSource* found = lookup(sc->sources, e, rowid, column, sourceIndex);
    if (!found) continue;
    if (e.outerJoin && sc != &scope) throw OraError(1705, "an outer join cannot be specified on a correlation column");
    // Records the position in scope.sources of the source marked with (+), if this scope collects
    // such marks. Conditions of ANSI joins do not.
    if (e.outerJoin && sc == &scope && scope.outerMarks && !scope.noOuterJoin) scope.outerMarks->insert(sourceIndex);
    auto b = std::make_unique<BoundExpr>();
    b->source = found;
    if (rowid) {
      // Only a qualified ROWID can fail here, since lookup skips sources without one when there is
      // no qualifier.
      if (!found->hasRowid)
        throw OraError(1445, "cannot select ROWID from, or sample, a join view without a key-preserved table");
      b->kind = BoundKind::RowId;
      b->type = rowidType();
      return b;
    }
    b->kind = BoundKind::Column;
    b->column = column;
    b->type = found->cols[column].type;
    // The description may carry another name, so the source's column name is set over it.
    b->type.name = found->cols[column].name;
    return b;
  }
  if (names.size() == 1 && !e.quotedName) {
    if (last == "NULL") {
      auto b = std::make_unique<BoundExpr>();
      b->type = nullType();
      b->nullLiteral = true;
      return b;
    }
    if (last == "SESSIONTIMEZONE" || last == "DBTIMEZONE") {
      auto b = std::make_unique<BoundExpr>();
      b->kind = BoundKind::Pseudo;
      b->pseudo = Pseudo::TimeZone;
      b->type = varcharType(6);
      return b;
    }
  }
  // Reached only when no source matched the qualifier, so a table or alias in FROM takes
  // precedence over a sequence of the same name.
  if (BoundExprPtr seq = bindSequence(e)) return seq;
  // a constant of one of the server's packages (DBMS_LOGMNR.NEW)
  if (names.size() >= 2 && !e.quotedName) {
    // Constants are looked up under a marker in front of the name: DBMS_LOGMNR.NEW is asked for as
    // ORA$CONSTANT, DBMS_LOGMNR, NEW. Only if that fails is the plain name tried as a function
    // with no arguments.
    std::vector<std::string> key{"ORA$CONSTANT"};
    key.insert(key.end(), names.begin(), names.end());
    // or a package function called without parentheses
    // (DBMS_FLASHBACK.GET_SYSTEM_CHANGE_NUMBER)
    auto binding = catalog_.resolveFunction(key, {});
    if (!binding) binding = catalog_.resolveFunction(names, {});
    if (binding) {
      auto b = std::make_unique<BoundExpr>();
      // From here a constant and a call without parentheses look alike: an external function with
      // an empty argument list.
      b->kind = BoundKind::Function;
      b->form = FunctionForm::External;
      b->type = binding->result;
      b->external = *binding;
      return b;
    }
  }
  throw OraError(904, invalidIdentifier(names));
}

// seq.NEXTVAL / seq.CURRVAL; null when the name is no sequence's.
BoundExprPtr Binder::bindSequence(const Expr& e) {
  const auto& names = e.names;
  const std::string& last = names.back();
  if (names.size() < 2 || (last != "NEXTVAL" && last != "CURRVAL")) return nullptr;
  std::vector<std::string> seqName(names.begin(), names.end() - 1);
  auto obj = catalog_.resolveObject(seqName, false, nullptr);
  // With NEXTVAL or CURRVAL at the end, an unknown name is reported as a missing sequence and not
  // as an invalid identifier.
  if (!obj) throw OraError(2289, "sequence does not exist");
  // The name belongs to an object of another kind, so bindColumn may still find a package constant
  // or function under it.
  if (obj->type != "SEQUENCE") return nullptr;
  catalog_.checkAccess(*obj, Access::Select);
  auto b = std::make_unique<BoundExpr>();
  b->kind = BoundKind::Sequence;
  b->sequenceId = obj->id;
  b->nextValue = last == "NEXTVAL";
  b->type = numberType();
  return b;
}

}  // namespace tarvik::server::sql
