#include "server/plsql/sql_names.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>

#include "server/api.h"
#include "server/engine/hooks.h"
#include "server/engine/sqlite_util.h"
#include "server/session/server_session.h"

namespace tarvik::server::plsql {

namespace {

using sql::Token;
using sql::TokenKind;

// A table, view or inline view of a query block: the names it goes by and
// its columns. `from` limits it to the tokens from there on (an INSERT's
// table is seen by its RETURNING clause only).
struct TableRef {
  std::set<std::string> names;  // alias, or the table's own name
  std::set<std::string> columns;
  size_t from = 0;
};

// A parenthesis pair (or the whole text): a query block when it holds a
// FROM list.
struct Group {
  size_t open = 0, close = 0;  // the "(" and ")" (the range's ends for the whole)
  int parent = -1;
  std::vector<TableRef> tables;
  bool isolated = false;  // an inline view or WITH query sees no tables around it
};

std::string nameOf(const Token& t) { return t.text; }  // identifiers come upper-cased

bool endsTableList(const Token& t) {
  static const char* words[] = {"WHERE", "GROUP", "ORDER", "HAVING", "CONNECT", "START", "UNION", "INTERSECT",
                                "MINUS", "FOR", "RETURNING", "RETURN", "SET", "VALUES", "ON", "USING", "JOIN",
                                "INNER", "LEFT", "RIGHT", "FULL", "CROSS", "NATURAL", "WHEN", "INTO", "MODEL",
                                "PARTITION", "SAMPLE", "LOG"};
  for (const char* w : words)
    if (t.isIdent(w)) return true;
  return t.kind == TokenKind::End || t.isOp(";") || t.isOp(")");
}

// Words after which an operand follows: a name after any other name, a
// ")" or a literal is an alias or a keyword, never a variable.
bool operandFollows(const Token& t) {
  static const std::set<std::string> words = {
      "SELECT", "WHERE", "AND", "OR", "NOT", "BY", "THEN", "ELSE", "WHEN", "IS", "IN", "LIKE", "BETWEEN",
      "DISTINCT", "UNIQUE", "ALL", "ANY", "SOME", "EXISTS", "PRIOR", "CASE", "ON", "SET", "VALUES", "INTO",
      "FROM", "RETURNING", "RETURN", "USING", "HAVING", "ESCAPE", "UNION", "MINUS", "INTERSECT", "WITH",
      "DEFAULT", "OF", "NOCYCLE", "JOIN", "START", "CONNECT", "ZONE"};
  return t.kind == TokenKind::Ident && words.count(t.text);
}

bool aliasPlace(const Token& before) {
  if (before.isIdent("AS")) return true;
  if (before.isOp(")") || before.kind == TokenKind::String || before.kind == TokenKind::Number) return true;
  return before.isName() && !operandFollows(before);
}

class Analysis {
 public:
  Analysis(ServerSession& s, const std::vector<Token>& toks, Range r) : s_(s), t_(toks), r_(r) {}

  // The first table or view named that cannot be read (SIZE_MAX: none).
  size_t missing = SIZE_MAX;

  std::vector<bool> run() {
    std::vector<bool> own(r_.e - r_.b, false);
    buildGroups();
    // WITH names first, then each block after the blocks inside it (an
    // inline view's "*" takes its own tables' columns)
    for (size_t g = 0; g < groups_.size(); ++g) {
      size_t first = g == 0 ? r_.b : groups_[g].open + 1;
      if (first < r_.e && t_[first].isIdent("WITH")) withClause(first + 1, g == 0 ? r_.e : groups_[g].close, own);
    }
    for (size_t g = groups_.size(); g-- > 0;) findTables(static_cast<int>(g), own);
    for (size_t k = r_.b; k < r_.e; ++k) {
      const Token& t = t_[k];
      if (!t.isName() || (k > r_.b && t_[k - 1].isOp("."))) continue;
      bool qualifier = k + 1 < r_.e && t_[k + 1].isOp(".");
      if (!qualifier && k > r_.b && aliasPlace(t_[k - 1])) {
        own[k - r_.b] = true;
        continue;
      }
      for (int g = groupOf_[k - r_.b]; g >= 0 && !own[k - r_.b];
           g = groups_[static_cast<size_t>(g)].isolated ? -1 : groups_[static_cast<size_t>(g)].parent)
        for (const auto& ref : groups_[static_cast<size_t>(g)].tables)
          if (k >= ref.from && (qualifier ? ref.names.count(nameOf(t)) : ref.columns.count(nameOf(t)))) {
            own[k - r_.b] = true;
            break;
          }
    }
    return own;
  }

 private:
  void buildGroups() {
    groups_.push_back({r_.b, r_.e, -1, {}});
    groupOf_.assign(r_.e - r_.b, 0);
    std::vector<int> open{0};
    for (size_t k = r_.b; k < r_.e; ++k) {
      if (t_[k].isOp("(")) {
        groups_.push_back({k, r_.e, open.back(), {}});
        open.push_back(static_cast<int>(groups_.size() - 1));
      }
      groupOf_[k - r_.b] = open.back();
      if (t_[k].isOp(")") && open.size() > 1) {
        groups_[static_cast<size_t>(open.back())].close = k;
        open.pop_back();
      }
    }
  }

  // The tokens of group `g` at its own depth, from its first token.
  bool direct(size_t k, int g) const { return groupOf_[k - r_.b] == g && !t_[k].isOp("(") && !t_[k].isOp(")"); }

  void findTables(int g, std::vector<bool>& own) {
    Group& grp = groups_[static_cast<size_t>(g)];
    size_t first = g == 0 ? r_.b : grp.open + 1;
    size_t end = g == 0 ? r_.e : grp.close;
    // EXTRACT(YEAR FROM d) and TRIM(x FROM y) name no tables
    queryBlock_ = g == 0 || (first < end && (t_[first].isIdent("SELECT") || t_[first].isIdent("WITH")));
    for (size_t k = first; k < end; ++k) {
      if (!direct(k, g)) continue;
      const Token& t = t_[k];
      if (t.isIdent("FROM") || t.isIdent("JOIN")) k = tableList(k + 1, end, g, t.isIdent("FROM"), own);
      else if (k == first && g == 0 && (t.isIdent("UPDATE") || t.isIdent("DELETE"))) {
        size_t at = k + 1;
        if (t_[at].isIdent("FROM")) ++at;
        k = tableList(at, end, g, false, own);
      } else if (k == first && g == 0 && t.isIdent("MERGE") && t_[k + 1].isIdent("INTO")) {
        k = tableList(k + 2, end, g, false, own);
        if (k + 1 < end && t_[k + 1].isIdent("USING")) k = tableList(k + 2, end, g, false, own);
      } else if (k == first && g == 0 && t.isIdent("INSERT") && t_[k + 1].isIdent("INTO")) {
        k = insertTarget(k + 2, end, own);
      }
    }
  }

  // WITH q AS (SELECT ...), ...: the names later FROM lists may use.
  void withClause(size_t k, size_t end, std::vector<bool>& own) {
    while (k + 2 < end && t_[k].isName() && t_[k + 1].isIdent("AS") && t_[k + 2].isOp("(")) {
      int sub = groupOf_[k + 2 - r_.b];
      own[k - r_.b] = true;
      groups_[static_cast<size_t>(sub)].isolated = true;
      withQueries_[nameOf(t_[k])] = sub;
      k = groups_[static_cast<size_t>(sub)].close + 1;
      if (k < end && t_[k].isOp(",")) ++k;
      else break;
    }
  }

  // INSERT INTO t [alias] [(columns)]: the column list is SQL's; the table's
  // columns are seen by RETURNING only.
  size_t insertTarget(size_t k, size_t end, std::vector<bool>& own) {
    TableRef ref;
    size_t at = k;
    std::vector<std::string> names = dottedName(at, end);
    if (names.empty()) return k;
    for (size_t j = k; j < at; ++j) own[j - r_.b] = true;
    ref.columns = columnsOf(names, k, at);
    if (at < end && t_[at].isName() && !endsTableList(t_[at]) && !t_[at].isIdent("SELECT")) own[at++ - r_.b] = true;  // alias
    if (at < end && t_[at].isOp("(") && !t_[at + 1].isIdent("SELECT") && !t_[at + 1].isIdent("WITH")) {
      size_t close = groups_[static_cast<size_t>(groupOf_[at - r_.b])].close;
      for (size_t j = at + 1; j < close; ++j)
        if (t_[j].isName()) own[j - r_.b] = true;
      at = close;
    }
    for (size_t j = at; j < end; ++j)
      if (direct(j, 0) && (t_[j].isIdent("RETURNING") || t_[j].isIdent("RETURN"))) {
        ref.from = j;
        ref.names.insert(names.back());
        groups_[0].tables.push_back(std::move(ref));
        break;
      }
    return at;
  }

  // A FROM list (or the one table after JOIN, UPDATE, DELETE, MERGE INTO):
  // each item's names and columns join group `g`.
  size_t tableList(size_t k, size_t end, int g, bool list, std::vector<bool>& own) {
    for (;;) {
      if (k >= end) return end - 1;
      TableRef ref;
      size_t at = k;
      if (t_[at].isOp("(")) {
        int sub = groupOf_[at - r_.b];
        ref.columns = selectListOf(sub);
        groups_[static_cast<size_t>(sub)].isolated = true;
        at = groups_[static_cast<size_t>(sub)].close + 1;
      } else if ((t_[at].isIdent("TABLE") || t_[at].isIdent("THE")) && at + 1 < end && t_[at + 1].isOp("(")) {
        ref.columns = {"COLUMN_VALUE"};
        at = groups_[static_cast<size_t>(groupOf_[at + 1 - r_.b])].close + 1;
      } else {
        std::vector<std::string> names = dottedName(at, end);
        if (names.empty()) return k;
        for (size_t j = k; j < at; ++j) own[j - r_.b] = true;
        bool linked = at < end && t_[at].isOp("@");
        if (linked) {
          ++at;
          dottedName(at, end);
        }
        auto with = names.size() == 1 ? withQueries_.find(names[0]) : withQueries_.end();
        ref.columns = with != withQueries_.end() ? selectListOf(with->second) : columnsOf(linked ? std::vector<std::string>{} : names, k, at);
        ref.names.insert(names.back());
      }
      if (at < end && t_[at].isIdent("AS")) ++at;
      if (at < end && t_[at].isName() && !endsTableList(t_[at]) && !sql::isReservedWord(t_[at].text)) {
        ref.names.clear();  // an alias hides the table's name
        ref.names.insert(nameOf(t_[at]));
        own[at - r_.b] = true;
        ++at;
      }
      groups_[static_cast<size_t>(g)].tables.push_back(std::move(ref));
      if (list && at < end && t_[at].isOp(",")) {
        k = at + 1;
        continue;
      }
      return at - 1;
    }
  }

  std::vector<std::string> dottedName(size_t& k, size_t end) const {
    std::vector<std::string> names;
    while (k < end && t_[k].isName()) {
      names.push_back(nameOf(t_[k]));
      ++k;
      if (k + 1 < end && t_[k].isOp(".") && t_[k + 1].isName()) ++k;
      else break;
    }
    return names;
  }

  // ORA-00942 for a table or view the unit's owner holds no privilege on
  // (one held without SELECT is the statement's own concern).
  void readableByUnit(const ObjectInfo& o) {
    if (o.type != "TABLE" && o.type != "VIEW") return;
    try {
      checkAccess(s_, o, Access::Select);
    } catch (const OraError& e) {
      if (e.code() == 942) throw;
    }
  }

  // The columns of the table or view `names` written at tokens [b, e):
  // from the catalog, else as a query over it describes them (dictionary
  // views, tables behind a link).
  std::set<std::string> columnsOf(const std::vector<std::string>& names, size_t b, size_t e) {
    std::string text;
    for (size_t k = b; k < e; ++k) text += t_[k].kind == TokenKind::QuotedIdent ? quoteIdent(t_[k].text) : t_[k].text;
    if (unreadable_.count(text) && queryBlock_) missing = std::min(missing, b);
    auto it = described_.find(text);
    if (it != described_.end()) return it->second;
    std::set<std::string> out;
    try {
      if (!names.empty())
        if (auto o = s_.resolveObject(names, false)) {
          readableByUnit(*o);
          for (const auto& col : s_.catalog().columns(o->id)) out.insert(col.name);
        }
      if (!out.empty()) return described_[text] = out;
      std::vector<Param> none;
      auto c = s_.executeNested("SELECT * FROM " + text + " WHERE 1 = 0", none);
      for (const auto& col : c->columns()) out.insert(col.name);
      c->close();
    } catch (const OraError& e) {
      // a table the unit cannot read names nothing here; the statement fails on its own
      if (e.code() == 942 && !names.empty()) {
        unreadable_.insert(text);
        if (queryBlock_) missing = std::min(missing, b);
      }
    }
    return described_[text] = out;
  }

  // The names an inline view or WITH query gives its columns: each select
  // item's alias or its last name; "*" gives the columns of its tables.
  std::set<std::string> selectListOf(int g) {
    const Group& grp = groups_[static_cast<size_t>(g)];
    std::set<std::string> out;
    size_t k = grp.open + 1;
    while (k < grp.close && !(direct(k, g) && t_[k].isIdent("SELECT"))) ++k;
    if (k >= grp.close) return out;
    ++k;
    if (t_[k].isIdent("DISTINCT") || t_[k].isIdent("UNIQUE") || t_[k].isIdent("ALL")) ++k;
    size_t last = 0;
    bool star = false;
    auto item = [&] {
      if (last) out.insert(nameOf(t_[last]));
      last = 0;
    };
    for (; k < grp.close; ++k) {
      if (!direct(k, g)) continue;
      if (t_[k].isIdent("FROM")) break;
      if (t_[k].isOp(",")) item();
      else if (t_[k].isOp("*")) star = true;
      else if (t_[k].isName() && !t_[k].isIdent("AS")) last = k;
      else last = 0;
    }
    item();
    if (star)
      for (const auto& ref : groups_[static_cast<size_t>(g)].tables) out.insert(ref.columns.begin(), ref.columns.end());
    return out;
  }

  ServerSession& s_;
  const std::vector<Token>& t_;
  Range r_;
  std::vector<Group> groups_;
  std::vector<int> groupOf_;
  std::map<std::string, int> withQueries_;
  std::map<std::string, std::set<std::string>> described_;
  std::set<std::string> unreadable_;
  bool queryBlock_ = true;
};

}  // namespace

std::vector<bool> sqlOwnNames(ServerSession& s, const std::vector<Token>& toks, Range r, size_t* missingTable) {
  Analysis a(s, toks, r);
  std::vector<bool> own = a.run();
  if (missingTable) *missingTable = a.missing;
  return own;
}

}  // namespace tarvik::server::plsql
