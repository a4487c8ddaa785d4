// GROUP BY with ROLLUP, CUBE and GROUPING SETS: the grouping sets the
// elements come to (each element's sets, crossed with the others'), the
// distinct grouping expressions they index, and GROUPING, GROUPING_ID and
// GROUP_ID as a number per set. An expression of the select list, HAVING
// or ORDER BY that is a grouping expression reads NULL in the sets that
// leave it out.

#include <algorithm>
#include <functional>
#include <optional>

#include "server/sql/binder.h"

namespace tarvik::server::sql {

// Compares two bound trees field by field and then argument by argument, so the same expression
// written twice counts as one. A subquery on either side makes them unequal, which means an
// expression holding one matches nothing, not even itself.
bool sameBound(const BoundExpr& a, const BoundExpr& b) {
  if (a.kind != b.kind || a.text != b.text || a.source != b.source || a.column != b.column ||
      a.bindIndex != b.bindIndex || a.pseudo != b.pseudo || a.form != b.form || a.builtin != b.builtin ||
      a.arithmetic != b.arithmetic || a.steps != b.steps || a.negated != b.negated || a.distinct != b.distinct ||
      a.star != b.star || a.args.size() != b.args.size() || a.select || b.select || a.type.typeName != b.type.typeName)
    return false;
  // The sizes were compared above, so b.args[i] exists for each i.
  for (size_t i = 0; i < a.args.size(); ++i)
    if (!sameBound(*a.args[i], *b.args[i])) return false;
  return true;
}

// resolveGrouping stops its walk at these: what stands inside them is read from the rows of a
// group, not from the group's keys.
bool isGroupFunction(const BoundExpr& e) {
  return e.kind == BoundKind::Function && (e.form == FunctionForm::Count || e.form == FunctionForm::MinMax ||
                                           e.form == FunctionForm::Sum || e.form == FunctionForm::Variance);
}

namespace {

bool isCall(const Expr& e, const char* name) {
  return e.kind == ExprKind::Function && e.names.size() == 1 && e.names[0] == name;
}

// Ordered union: a's keys keep their places and b's new ones follow, so {0,1} with {1,2} gives
// {0,1,2}. A key already there is not repeated.
std::vector<size_t> joined(const std::vector<size_t>& a, const std::vector<size_t>& b) {
  std::vector<size_t> r = a;
  for (size_t k : b)
    if (std::find(r.begin(), r.end(), k) == r.end()) r.push_back(k);
  return r;
}

}  // namespace

// Gives the index of g in out.groupBy and appends it only when no equal expression is there. In
// GROUP BY a, ROLLUP(a, b) both mentions of a are therefore key 0, and b is key 1.
size_t Binder::groupingKey(const Expr& g, BoundSelect& out, Scope& scope) {
  BoundExprPtr b = bindExpr(g, scope);
  refuseGroupFunctions(*b);
  for (size_t i = 0; i < out.groupBy.size(); ++i)
    if (sameBound(*out.groupBy[i], *b)) return i;
  out.groupBy.push_back(std::move(b));
  return out.groupBy.size() - 1;
}

// The sets one element groups by; `sets` tells ROLLUP, CUBE and GROUPING SETS.
std::vector<std::vector<size_t>> Binder::groupingSetsOf(const Expr& g, BoundSelect& out, Scope& scope, bool& sets) {
  // A parenthesized list is one unit whose keys come and go together: ROLLUP((a, b), c) has the
  // parts {0,1} and {2}. An empty list gives no keys, which is the grand total.
  auto composite = [&](const Expr& c) {
    std::vector<size_t> keys;
    if (c.kind == ExprKind::List)
      for (const auto& a : c.args) keys = joined(keys, {groupingKey(*a, out, scope)});
    else keys.push_back(groupingKey(c, out, scope));
    return keys;
  };
  std::vector<std::vector<size_t>> result;
  if (isCall(g, "ORA$ROLLUP") || isCall(g, "ORA$CUBE")) {
    sets = true;
    std::vector<std::vector<size_t>> parts;
    for (const auto& a : g.args) parts.push_back(composite(*a));
    if (isCall(g, "ORA$ROLLUP")) {
      // Drops parts from the right: ROLLUP(a, b) gives {0,1}, {0}, {}. n is unsigned, so the test
      // comes before the decrement and the loop ends after n = 0.
      for (size_t n = parts.size() + 1; n-- > 0;) {
        std::vector<size_t> s;
        for (size_t k = 0; k < n; ++k) s = joined(s, parts[k]);
        result.push_back(s);
      }
    } else {
      const size_t n = parts.size();
      // A cube of n parts has 2^n sets, so this stops at 4096 from one CUBE, before the loop below
      // builds them.
      if (n > 12) throw OraError(30477, "The number of grouping sets exceeds the maximum");
      // The first part is the highest bit and the masks count down, so the full set comes first:
      // CUBE(a, b) gives {0,1}, {0}, {1}, {}.
      for (size_t mask = (size_t{1} << n); mask-- > 0;) {
        std::vector<size_t> s;
        for (size_t k = 0; k < n; ++k)
          if (mask & (size_t{1} << (n - 1 - k))) s = joined(s, parts[k]);
        result.push_back(s);
      }
    }
    return result;
  }
  if (isCall(g, "ORA$GROUPING_SETS")) {
    sets = true;
    for (const auto& a : g.args) {
      // Nested elements add their sets to the list and are not crossed with each other. Repeated
      // sets stay, since GROUP_ID numbers them.
      auto inner = groupingSetsOf(*a, out, scope, sets);
      result.insert(result.end(), inner.begin(), inner.end());
    }
    return result;
  }
  // A plain element has exactly one set and leaves `sets` as it was.
  return {composite(g)};
}

void Binder::bindGroupBy(const Select& s, BoundSelect& out, Scope& scope) {
  // Starts with one empty set, because crossing with an empty list would give no sets at all.
  std::vector<std::vector<size_t>> all{{}};
  bool sets = false;
  for (const auto& g : s.groupBy) {
    auto mine = groupingSetsOf(*g, out, scope, sets);
    std::vector<std::vector<size_t>> next;
    // Each set so far is paired with each set of this element: a, ROLLUP(b, c) comes to {0,1,2},
    // {0,1}, {0}.
    for (const auto& a : all)
      for (const auto& m : mine) next.push_back(joined(a, m));
    all = std::move(next);
  }
  // A plain GROUP BY leaves groupingSets empty, which resolveGrouping reads as a single set with
  // every key in it.
  if (sets) out.groupingSets = std::move(all);
}

BoundExprPtr Binder::bindGroupingFunction(const Expr& e, const std::string& name, Scope& scope) {
  // GROUP_ID takes no argument, GROUPING exactly one, and the remaining name one or more. Whether
  // the arguments are grouping expressions is checked later, in resolveGrouping.
  if (name == "GROUP_ID" ? !e.args.empty() : e.args.empty() || (name == "GROUPING" && e.args.size() > 1))
    throw OraError(909, "invalid number of arguments");
  auto b = std::make_unique<BoundExpr>();
  b->kind = BoundKind::Grouping;
  b->type = numberType();
  b->text = name;
  b->aggregate = true;
  b->args = bindArgs(e, scope);
  return b;
}

// GROUPING's arguments found among the grouping expressions, and the
// grouping expressions outside group functions marked, in the select
// list, HAVING and ORDER BY.
void Binder::resolveGrouping(BoundSelect& out) {
  const size_t setCount = out.groupingSets.empty() ? 1 : out.groupingSets.size();
  auto inSet = [&](size_t set, size_t key) {
    if (out.groupingSets.empty()) return true;
    const auto& s = out.groupingSets[set];
    return std::find(s.begin(), s.end(), key) != s.end();
  };
  auto keyOf = [&](const BoundExpr& x) -> std::optional<size_t> {
    for (size_t i = 0; i < out.groupBy.size(); ++i)
      if (sameBound(*out.groupBy[i], x)) return i;
    return std::nullopt;
  };
  // Takes the owning pointer by reference so that a node can be replaced where it hangs.
  std::function<void(BoundExprPtr&)> walk = [&](BoundExprPtr& e) {
    if (!e) return;
    if (e->kind == BoundKind::Grouping) {
      for (size_t set = 0; set < setCount; ++set) {
        int64_t v = 0;
        if (e->text == "GROUP_ID") {
          // Counts the equal sets before this one: for {0}, {1}, {0} the values are 0, 0, 1.
          for (size_t k = 0; k < set; ++k)
            if (out.groupingSets[k] == out.groupingSets[set]) ++v;
        }
        for (const auto& a : e->args) {
          auto key = keyOf(*a);
          if (!key) throw OraError(979, "not a GROUP BY expression");
          // One bit per argument, the first one highest, set when the key is left out. For
          // GROUPING_ID(a, b) in the set {0}, a adds 0 and b adds 1, so v is 1.
          v = v * 2 + (inSet(set, *key) ? 0 : 1);
        }
        e->perSet.push_back(v);
      }
      return;
    }
    if (isGroupFunction(*e)) return;
    if (!out.groupingSets.empty()) {
      // The whole expression is tried before its arguments, so with GROUP BY a + b the sum is
      // wrapped as one key.
      if (auto key = keyOf(*e)) {
        auto k = std::make_unique<BoundExpr>();
        // Here perSet lists the numbers of the sets that hold the key, unlike a Grouping node,
        // where it has one value per set.
        for (size_t set = 0; set < setCount; ++set)
          if (inSet(set, *key)) k->perSet.push_back(static_cast<int64_t>(set));
        // A key that is in all the sets is never read as NULL, so the expression stays as it is.
        if (k->perSet.size() == setCount) return;
        k->kind = BoundKind::GroupingKey;
        k->type = e->type;
        k->nullLiteral = e->nullLiteral;
        // For a GroupingKey, column is an index into out.groupBy and not into a source's columns.
        k->column = *key;
        // e is moved from here, so its type and nullLiteral have to be copied before this line.
        k->args.push_back(std::move(e));
        e = std::move(k);
        return;
      }
    }
    for (auto& a : e->args) walk(a);
    for (auto& p : e->partitionBy) walk(p);
    for (auto& o : e->orderBy) walk(o.expr);
  };
  for (auto& it : out.items) walk(it);
  walk(out.having);
  for (auto& o : out.orderBy) walk(o.expr);
}

}  // namespace tarvik::server::sql
