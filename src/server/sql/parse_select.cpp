// SELECT: WITH, set operations, the select list, FROM items and joins,
// the clauses after FROM, ORDER BY and FOR UPDATE.

#include "server/sql/parser.h"

#include "server/api.h"
#include "server/engine/recursion_guard.h"

namespace tarvik::server::sql {

SelectPtr Parser::parseSelect() {
  RecursionGuard guard(depth_, Recursion::Query);
  SelectPtr s;
  if (peekKeyword("WITH")) {
    next();
    Select w;
    parseWith(w);
    s = parseSelectBody();
    if (!s->setOp.empty()) {
      auto wrap = std::make_unique<Select>();
      wrap->with = std::move(w.with);
      // keep the set operation; WITH applies to the whole
      wrap->setOp = s->setOp;
      wrap->members = std::move(s->members);
      wrap->setOps = std::move(s->setOps);
      wrap->orderBy = std::move(s->orderBy);
      wrap->forUpdate = s->forUpdate;
      s = std::move(wrap);
    } else {
      for (auto& wi : w.with) s->with.push_back(std::move(wi));
    }
  } else {
    s = parseSelectBody();
  }
  return s;
}

void Parser::parseWith(Select& s) {
  do {
    WithItem w;
    w.name = parseName();
    if (acceptOp("(")) {
      do {
        w.columns.push_back(parseName());
      } while (acceptOp(","));
      expectOp(")");
    }
    expectKeyword("AS");
    expectOp("(");
    w.select = parseSelect();
    expectOp(")");
    s.with.push_back(std::move(w));
  } while (acceptOp(","));
}

SelectPtr Parser::parseSelectBody() {
  SelectPtr left = parseSelectTerm();
  for (;;) {
    std::string op;
    if (acceptKeyword("UNION")) op = acceptKeyword("ALL") ? "UNION ALL" : "UNION";
    else if (acceptKeyword("INTERSECT")) op = "INTERSECT";
    else if (acceptKeyword("MINUS")) op = "MINUS";
    else break;
    if (left->setOp.empty() || left->parenthesized) {
      auto s = std::make_unique<Select>();
      s->setOp = op;
      s->members.push_back(std::move(left));
      left = std::move(s);
    }
    left->setOps.push_back(op);
    left->members.push_back(parseSelectTerm());
  }
  if (peekKeyword("ORDER")) {
    next();
    if (acceptKeyword("SIBLINGS")) {
      expectKeyword("BY");
      if (!left->connectBy) throw OraError(30929, "ORDER SIBLINGS BY clause not allowed here");
      parseOrderBy(left->siblingsOrder);
    } else {
      expectKeyword("BY");
      parseOrderBy(left->orderBy);
    }
  }
  if (acceptKeyword("FOR")) {
    expectKeyword("UPDATE");
    left->forUpdate = true;
    if (acceptKeyword("OF")) {
      do {
        parseQualifiedName("column");
      } while (acceptOp(","));
    }
    if (acceptKeyword("WAIT")) next();
    else if (!acceptKeyword("NOWAIT")) acceptKeyword("SKIP") && acceptKeyword("LOCKED");
  }
  return left;
}

SelectPtr Parser::parseSelectTerm() {
  if (peekOp("(")) {
    next();
    SelectPtr s = parseSelect();
    expectOp(")");
    s->parenthesized = true;
    return s;
  }
  return parseSimpleSelect();
}

void Parser::parseOrderBy(std::vector<OrderItem>& out, bool inParens) {
  do {
    OrderItem o;
    o.expr = parseExpression();
    if (inParens) refuseCondition(*o.expr, 907, "missing right parenthesis");
    else refuseCondition(*o.expr, 933, "SQL command not properly ended");
    if (acceptKeyword("DESC")) o.desc = true;
    else acceptKeyword("ASC");
    if (acceptKeyword("NULLS")) {
      if (acceptKeyword("FIRST")) o.nulls = 1;
      else if (acceptKeyword("LAST")) o.nulls = 2;
      else fail(905, "missing keyword");
    }
    out.push_back(std::move(o));
  } while (acceptOp(","));
}

SelectPtr Parser::parseSimpleSelect() {
  if (!acceptKeyword("SELECT")) {
    if (atEnd()) fail(921, "unexpected end of SQL command");
    fail(928, "missing SELECT keyword");
  }
  auto s = std::make_unique<Select>();
  if (acceptKeyword("DISTINCT") || acceptKeyword("UNIQUE")) s->distinct = true;
  else acceptKeyword("ALL");
  parseSelectItems(*s);
  expectKeyword("FROM");
  do {
    s->from.push_back(parseFromItem());
  } while (acceptOp(","));
  for (;;) {
    if (!s->where && acceptKeyword("WHERE")) {
      s->where = parseExpression();
    } else if (!s->startWith && peekKeyword("START")) {
      next();
      expectKeyword("WITH");
      s->startWith = parseExpression();
    } else if (!s->connectBy && peekKeyword("CONNECT")) {
      next();
      expectKeyword("BY");
      if (acceptKeyword("NOCYCLE")) s->noCycle = true;
      s->connectBy = parseExpression();
    } else if (s->groupBy.empty() && peekKeyword("GROUP")) {
      next();
      expectKeyword("BY");
      do {
        s->groupBy.push_back(parseGroupingElement());
      } while (acceptOp(","));
    } else if (!s->having && acceptKeyword("HAVING")) {
      s->having = parseExpression();
    } else {
      break;
    }
  }
  return s;
}

static bool isCondition(const Expr& e) {
  switch (e.kind) {
    case ExprKind::IsNull:
    case ExprKind::Between:
    case ExprKind::InList:
    case ExprKind::InSelect:
    case ExprKind::Like:
    case ExprKind::Exists:
    case ExprKind::Any: return true;
    case ExprKind::Unary: return e.op == "NOT";
    case ExprKind::Binary:
      return e.op == "=" || e.op == "<>" || e.op == "<" || e.op == ">" || e.op == "<=" || e.op == ">=" ||
             e.op == "AND" || e.op == "OR";
    default: return false;
  }
}

// A select item, an ORDER BY key, a value to insert or to set is an
// expression, never a condition: Oracle's parser stops where the
// condition's operator stands, with the error of what it expected there.
void Parser::refuseCondition(const Expr& e, int code, const char* message) {
  if (!isCondition(e)) return;
  if (e.parenthesized) fail(907, "missing right parenthesis");
  if (e.kind == ExprKind::Exists || (e.kind == ExprKind::Unary && e.op == "NOT")) fail(936, "missing expression");
  fail(code, message);
}

void Parser::parseSelectItems(Select& s) {
  do {
    SelectItem item;
    size_t startTok = pos_;
    item.begin = peek().begin;
    if (peekOp("*")) {
      next();
      item.star = true;
    } else if (peek().isName() && peekOp(".", 1) && peekOp("*", 2)) {
      item.starQualifier.push_back(next().text);
      next();
      next();
      item.star = true;
    } else if (peek().isName() && peekOp(".", 1) && peek(2).isName() && peekOp(".", 3) && peekOp("*", 4)) {
      item.starQualifier.push_back(next().text);
      next();
      item.starQualifier.push_back(next().text);
      next();
      next();
      item.star = true;
    } else {
      if (peekKeyword("FROM")) fail(936, "missing expression");
      item.expr = parseExpression();
      refuseCondition(*item.expr, 923, "FROM keyword not found where expected");
      item.end = toks_[pos_ - 1].end;
      item.text = text_.substr(item.begin, item.end - item.begin);
      (void)startTok;
      if (acceptKeyword("AS")) {
        const Token& a = peek();
        if (!a.isName()) fail(923, "FROM keyword not found where expected");
        item.alias = next().text;
        item.hasAlias = true;
      } else if (peek().kind == TokenKind::QuotedIdent ||
                 (peek().kind == TokenKind::Ident && !isReservedWord(peek().text) && !isClauseWord(peek().text))) {
        item.alias = next().text;
        item.hasAlias = true;
      }
    }
    s.items.push_back(std::move(item));
  } while (acceptOp(","));
}

std::string Parser::parseLinkOpt() {
  if (!peekOp("@")) return {};
  next();
  std::string link;
  if (!peek().isName()) fail(2019, "connection description for remote database not found");
  link = next().text;
  while (peekOp(".") && peek(1).isName()) {
    next();
    link += "." + next().text;
  }
  return link;
}

std::string Parser::parseAliasOpt(bool allowAs) {
  if (allowAs && peekKeyword("AS")) {
    next();
    return parseName();
  }
  const Token& t = peek();
  if (t.kind == TokenKind::QuotedIdent) return next().text;
  if (t.kind == TokenKind::Ident && !isReservedWord(t.text) && !isClauseWord(t.text)) return next().text;
  return {};
}

TableRefPtr Parser::parseFromItem() {
  TableRefPtr left = parseTablePrimary();
  for (;;) {
    std::string type;
    bool natural = false;
    size_t save = pos_;
    if (acceptKeyword("NATURAL")) natural = true;
    if (acceptKeyword("JOIN")) type = "INNER";
    else if (acceptKeyword("INNER")) {
      expectKeyword("JOIN");
      type = "INNER";
    } else if (acceptKeyword("LEFT")) {
      acceptKeyword("OUTER");
      expectKeyword("JOIN");
      type = "LEFT";
    } else if (acceptKeyword("RIGHT")) {
      acceptKeyword("OUTER");
      expectKeyword("JOIN");
      type = "RIGHT";
    } else if (acceptKeyword("FULL")) {
      acceptKeyword("OUTER");
      expectKeyword("JOIN");
      type = "FULL";
    } else if (!natural && acceptKeyword("CROSS")) {
      expectKeyword("JOIN");
      type = "CROSS";
    } else {
      pos_ = save;
      break;
    }
    auto j = std::make_unique<TableRef>();
    j->kind = TableRef::Kind::Join;
    j->joinType = type;
    j->natural = natural;
    j->left = std::move(left);
    j->right = parseTablePrimary();
    if (type != "CROSS" && !natural) {
      if (acceptKeyword("ON")) {
        j->on = parseExpression();
      } else if (acceptKeyword("USING")) {
        expectOp("(");
        do {
          j->usingColumns.push_back(parseName());
        } while (acceptOp(","));
        expectOp(")");
      } else {
        fail(905, "missing keyword");
      }
    }
    left = std::move(j);
  }
  return left;
}

// PARTITION (p) or SUBPARTITION (s) after a table's name.
void Parser::parsePartitionName(std::string& name, bool& sub) {
  if (!(peekKeyword("PARTITION") || peekKeyword("SUBPARTITION")) || !peekOp("(", 1)) return;
  sub = peekKeyword("SUBPARTITION");
  next();
  expectOp("(");
  name = parseName();
  expectOp(")");
}

TableRefPtr Parser::parseTablePrimary() {
  auto t = std::make_unique<TableRef>();
  if (peekOp("(")) {
    // an inline view, or a parenthesized join
    size_t save = pos_;
    next();
    if (peekKeyword("SELECT") || peekKeyword("WITH") || peekOp("(")) {
      t->kind = TableRef::Kind::Subquery;
      t->select = parseSelect();
      expectOp(")");
    } else {
      pos_ = save;
      next();
      TableRefPtr inner = parseFromItem();
      expectOp(")");
      return inner;
    }
  } else if ((peekKeyword("TABLE") || peekKeyword("THE")) && peekOp("(", 1)) {
    // the rows of a collection: TABLE(expr), THE(subquery), TABLE(subquery)
    next();
    expectOp("(");
    t->kind = TableRef::Kind::Collection;
    if (peekKeyword("SELECT") || peekKeyword("WITH")) {
      auto e = std::make_unique<Expr>();
      e->kind = ExprKind::Subquery;
      e->select = parseSelect();
      t->collection = std::move(e);
    } else {
      t->collection = parseExpression();
    }
    expectOp(")");
  } else {
    if (peek().kind == TokenKind::End || (peek().kind != TokenKind::Ident && peek().kind != TokenKind::QuotedIdent))
      fail(903, "invalid table name");
    if (peek().kind == TokenKind::Ident && isReservedWord(peek().text)) fail(903, "invalid table name");
    t->kind = TableRef::Kind::Table;
    t->names = parseQualifiedName();
    t->link = parseLinkOpt();
    parsePartitionName(t->partition, t->subpartition);
  }
  t->alias = parseAliasOpt(false);
  return t;
}

}  // namespace tarvik::server::sql
