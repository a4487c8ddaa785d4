// A minimal CREATE/DROP for tables, views, sequences, synonyms and users.
// The dictionary part owns the full DDL executors; the engine falls back to
// these only for keywords nobody registered, so that a database can be
// built and tested without them.

#include "server/engine/sqlite_util.h"
#include "server/session/basic_ddl.h"
#include "server/session/server_session.h"
#include "server/sql/parser.h"
#include "server/sql/translator.h"

namespace tarvik::server {

namespace {

using sql::Parser;

// A name without a schema belongs to the session's current schema, not necessarily to the user's
// own.
std::pair<std::string, std::string> ownerAndName(ServerSession& s, const std::vector<std::string>& n) {
  if (n.size() == 2) return {n[0], n[1]};
  return {s.currentSchema(), n[0]};
}

// Passes over trailing clauses, such as storage options, without acting on them, and leaves a
// closing ";" unread.
void skipRest(Parser& p) {
  while (!p.atEnd() && !p.peekOp(";")) p.next();
}

// Takes the columns either from a query (AS directly after the name) or from a parenthesised list.
// Keys found in the list are only collected while parsing, and become unique indexes once the
// table exists, as they need its store name.
void createTable(ServerSession& s, Parser& p, bool temporary) {
  auto [owner, name] = ownerAndName(s, p.parseQualifiedName());
  if (!s.catalog().findUser(owner)) throw OraError(1918, "user '" + owner + "' does not exist");
  if (p.acceptKeyword("AS")) {
    sql::SelectPtr sel = p.parseSelect();
    sql::Translator tr(s, nullptr, p.bindCount());
    tr.setSourceText(p.text());
    auto t = tr.translateQuery(*sel);
    std::vector<ColumnInfo> cols;
    for (const auto& d : t.columns) {
      ColumnInfo c;
      c.name = d.name;
      // The new column takes its type from the query's result, except that CHAR becomes VARCHAR2,
      // and so does an untyped NULL. Where no character length is known, the VARCHAR2 gets length
      // 1: a bare NULL column ends up as VARCHAR2(1).
      c.dataType = d.typeName == "CHAR" ? "VARCHAR2" : d.typeName;
      if (c.dataType == "NULL") c.dataType = "VARCHAR2";
      c.length = d.size;
      c.charLength = (d.type == OraType::Varchar2 || d.type == OraType::Char) ? d.size : 0;
      if (c.charLength == 0 && c.dataType == "VARCHAR2") c.length = c.charLength = 1;
      cols.push_back(c);
    }
    int64_t id = s.catalog().createTable(owner, name, cols, temporary);
    auto obj = s.catalog().findObjectById(id);
    // The two lists pair up by position, since the translated query may call its columns something
    // else than the table does. Columns A and B over c1 and c2 give INSERT INTO store(A, B) SELECT
    // c1, c2 FROM (query).
    std::string names;
    for (size_t i = 0; i < cols.size(); ++i) names += (i ? ", " : "") + quoteIdent(cols[i].name);
    std::string src;
    for (size_t i = 0; i < t.sqlNames.size(); ++i) src += (i ? ", " : "") + quoteIdent(t.sqlNames[i]);
    execSql(s.db(), "INSERT INTO " + quoteIdent(obj->store) + "(" + names + ") SELECT " + src + " FROM (" + t.sql + ")");
    return;
  }
  p.expectOp("(");
  std::vector<ColumnInfo> cols;
  std::vector<std::vector<std::string>> uniques;
  // Runs parallel to uniques: every key pushed there needs an entry here, empty when its index
  // name is to be generated.
  std::vector<std::string> uniqueNames;
  do {
    // An item opening with one of these words is a table constraint rather than a column. Peeking
    // leaves the word in place for the branches below.
    if (p.peekKeyword("CONSTRAINT") || p.peekKeyword("PRIMARY") || p.peekKeyword("UNIQUE") || p.peekKeyword("CHECK") ||
        p.peekKeyword("FOREIGN")) {
      std::string constraint;
      if (p.acceptKeyword("CONSTRAINT")) constraint = p.parseName();
      bool key = p.acceptKeyword("PRIMARY");
      if (key) p.expectKeyword("KEY");
      bool unique = key || p.acceptKeyword("UNIQUE");
      if (unique) {
        p.expectOp("(");
        std::vector<std::string> keyCols;
        do {
          keyCols.push_back(p.parseName());
        } while (p.acceptOp(","));
        p.expectOp(")");
        // Only a primary key makes its columns NOT NULL; UNIQUE leaves their nullability alone.
        for (auto& c : cols)
          for (const auto& k : keyCols)
            if (key && c.name == k) c.nullable = false;
        uniques.push_back(keyCols);
        uniqueNames.push_back(constraint);
      } else {
        // CHECK and FOREIGN KEY are read past and not recorded. The depth keeps inner commas from
        // ending the item: in CHECK (a IN (1, 2)) the comma sits at depth 2, and only a "," or ")"
        // back at depth 0 stops the loop, unread.
        int depth = 0;
        while (!p.atEnd()) {
          if (depth == 0 && (p.peekOp(",") || p.peekOp(")"))) break;
          if (p.peekOp("(")) ++depth;
          if (p.peekOp(")")) --depth;
          p.next();
        }
      }
      // In a do-while this jumps to the condition, so the comma after the constraint is still
      // consumed there.
      continue;
    }
    ColumnInfo c = [&] {
      std::string n = p.parseName();
      ColumnInfo ci = columnFromType(p.parseType());
      ci.name = n;
      return ci;
    }();
    // Column attributes may come in any order; the first word that is none of them ends the
    // column.
    for (;;) {
      if (p.acceptKeyword("DEFAULT")) {
        // The expression is parsed only to find where it ends; the catalog keeps its source text.
        // From DEFAULT 1 + 2 NOT NULL it stores the text of 1 + 2, and NOT NULL is left for the
        // next turn.
        size_t b = p.position();
        p.parseExpression();
        c.defaultText = p.sourceBetween(b, p.position());
      } else if (p.acceptKeyword("NOT")) {
        p.expectKeyword("NULL");
        c.nullable = false;
      } else if (p.acceptKeyword("NULL")) {
      } else if (p.acceptKeyword("PRIMARY")) {
        p.expectKeyword("KEY");
        c.nullable = false;
        uniques.push_back({c.name});
        uniqueNames.emplace_back();
      } else if (p.acceptKeyword("UNIQUE")) {
        uniques.push_back({c.name});
        uniqueNames.emplace_back();
      } else if (p.acceptKeyword("CONSTRAINT")) {
        // The name of an inline constraint is read and dropped. The constraint itself follows on
        // the next turn, and a key among them gets a generated name.
        p.parseName();
      } else {
        break;
      }
    }
    cols.push_back(c);
  } while (p.acceptOp(","));
  p.expectOp(")");
  skipRest(p);
  int64_t id = s.catalog().createTable(owner, name, cols, temporary);
  auto obj = s.catalog().findObjectById(id);
  for (size_t k = 0; k < uniques.size(); ++k) {
    std::string list;
    for (const auto& c : uniques[k]) list += (list.empty() ? "" : ", ") + quoteIdent(c);
    // The second key of table id 57, if unnamed, becomes SYS_C57_2. The owner goes in front
    // because SQLite index names are unique across the whole database, while two schemas may use
    // the same constraint name.
    std::string name = uniqueNames[k].empty() ? "SYS_C" + std::to_string(id) + "_" + std::to_string(k + 1) : uniqueNames[k];
    execSql(s.db(), "CREATE UNIQUE INDEX " + quoteIdent(owner + "." + name) + " ON " + quoteIdent(obj->store) + "(" +
                        list + ")");
  }
}

// Options are taken in any order, and a word not recognised is skipped, which leaves the
// SequenceInfo default in force.
void createSequence(ServerSession& s, Parser& p) {
  auto [owner, name] = ownerAndName(s, p.parseQualifiedName());
  SequenceInfo q;
  bool startGiven = false;
  // The minus sign is a token of its own, so it is joined to the digits here. The limits stay text
  // and may exceed 64 bits; the start, increment and cache values go through stoll.
  auto number = [&]() {
    bool neg = p.acceptOp("-");
    std::string t = p.next().text;
    return neg ? "-" + t : t;
  };
  while (!p.atEnd()) {
    if (p.acceptKeyword("START")) {
      p.expectKeyword("WITH");
      q.lastNumber = std::stoll(number());
      startGiven = true;
    } else if (p.acceptKeyword("INCREMENT")) {
      p.expectKeyword("BY");
      q.increment = std::stoll(number());
    } else if (p.acceptKeyword("MAXVALUE")) {
      q.maxValue = number();
    } else if (p.acceptKeyword("MINVALUE")) {
      q.minValue = number();
    } else if (p.acceptKeyword("CYCLE")) {
      q.cycle = true;
    } else if (p.acceptKeyword("ORDER")) {
      q.order = true;
    } else if (p.acceptKeyword("CACHE")) {
      q.cache = std::stoll(number());
    } else if (p.acceptKeyword("NOCACHE")) {
      q.cache = 0;
    } else {
      p.next();
    }
  }
  // Decided after the loop because MINVALUE and INCREMENT may stand in either order. INCREMENT BY
  // 5 MINVALUE 10 starts at 10, INCREMENT BY -1 alone at -1.
  if (!startGiven) q.lastNumber = q.increment > 0 ? std::stoll(q.minValue) : -1;
  s.catalog().createSequence(owner, name, q);
}

}  // namespace

// Wraps a translated query so that its columns carry the view's names, and describes them in cols.
// Names X and Y over c1 and c2 give SELECT c1 AS X, c2 AS Y FROM (query). A name list must match
// the column count exactly; without one the query's own names serve. Descriptions are appended, so
// cols should come in empty.
std::string viewSelect(const sql::Translation& t, const std::vector<std::string>& names, std::vector<ColumnInfo>& cols) {
  if (!names.empty() && names.size() != t.columns.size())
    throw OraError(names.size() < t.columns.size() ? 1730 : 1731,
                   names.size() < t.columns.size() ? "invalid number of column names specified"
                                                   : "circular view definition encountered");
  std::string select = "SELECT ";
  for (size_t i = 0; i < t.columns.size(); ++i) {
    ColumnInfo c;
    c.name = names.empty() ? t.columns[i].name : names[i];
    c.dataType = t.columns[i].typeName == "NULL" ? "VARCHAR2" : t.columns[i].typeName;
    c.length = t.columns[i].size;
    c.charLength = (t.columns[i].type == OraType::Varchar2 || t.columns[i].type == OraType::Char) ? t.columns[i].size : 0;
    // Here -1 marks a value not given. A precision of 0 counts as absent, but 0 is a real scale,
    // so hasScale has to tell the two apart.
    c.precision = t.columns[i].precision ? t.columns[i].precision : -1;
    c.scale = t.columns[i].hasScale ? t.columns[i].scale : -1;
    cols.push_back(c);
    select += (i ? ", " : "") + quoteIdent(t.sqlNames[i]) + " AS " + quoteIdent(c.name);
  }
  select += " FROM (" + t.sql + ")";
  return select;
}

namespace {

void createView(ServerSession& s, Parser& p, bool replace) {
  auto [owner, name] = ownerAndName(s, p.parseQualifiedName());
  std::vector<std::string> names;
  if (p.acceptOp("(")) {
    do {
      names.push_back(p.parseName());
    } while (p.acceptOp(","));
    p.expectOp(")");
  }
  p.expectKeyword("AS");
  sql::SelectPtr sel = p.parseSelect();
  sql::Translator tr(s, nullptr, 0);
  tr.setSourceText(p.text());
  auto t = tr.translateQuery(*sel);
  std::vector<ColumnInfo> cols;
  // The new query is translated and its name list checked before the old view is touched, so a
  // faulty definition fails with the old one still in place.
  const std::string select = viewSelect(t, names, cols);
  if (auto old = s.catalog().findObject(owner, name)) {
    // OR REPLACE covers a view only: a table or other object of that name still raises ORA-00955.
    if (!replace || old->type != "VIEW") throw OraError(955, "name is already used by an existing object");
    execSql(s.db(), "DROP VIEW IF EXISTS " + quoteIdent(old->store));
    s.catalog().dropObject(old->id);
  }
  s.catalog().createView(owner, name, select, cols);
}

void createSynonym(ServerSession& s, Parser& p, bool isPublic, bool replace) {
  auto n = p.parseQualifiedName();
  // A public synonym belongs to PUBLIC even if its name was written with a schema.
  std::string owner = isPublic ? "PUBLIC" : (n.size() == 2 ? n[0] : s.currentSchema());
  std::string name = n.back();
  p.expectKeyword("FOR");
  auto target = p.parseQualifiedName();
  SynonymInfo t;
  // An unqualified target is tied to the schema current now, not to that of whoever uses the
  // synonym later. The target is not looked up, so it need not exist yet.
  t.owner = target.size() == 2 ? target[0] : s.currentSchema();
  t.name = target.back();
  if (p.acceptOp("@")) t.link = p.parseName();
  if (auto old = s.catalog().findObject(owner, name)) {
    if (!replace || old->type != "SYNONYM") throw OraError(955, "name is already used by an existing object");
    s.catalog().dropObject(old->id);
  }
  s.catalog().createSynonym(owner, name, t);
}

// The index may live in another schema than its table, as each name is resolved on its own. Items
// are plain column names, each with an optional direction.
void createIndex(ServerSession& s, Parser& p, bool unique) {
  auto [owner, name] = ownerAndName(s, p.parseQualifiedName());
  p.expectKeyword("ON");
  auto table = s.resolveObject(p.parseQualifiedName());
  if (table->type != "TABLE") throw OraError(942, "table or view does not exist");
  p.expectOp("(");
  std::string list;
  do {
    list += (list.empty() ? "" : ", ") + quoteIdent(p.parseName());
    // ASC is accepted but not written out, since it is what SQLite does by default.
    if (p.acceptKeyword("DESC")) list += " DESC";
    else p.acceptKeyword("ASC");
  } while (p.acceptOp(","));
  p.expectOp(")");
  skipRest(p);
  // The catalog entry and the SQLite index must share this name: DROP INDEX finds the SQLite one
  // through the entry's store.
  std::string store = Catalog::storeName(owner, name);
  s.catalog().createObject(owner, name, "INDEX", store);
  execSql(s.db(), std::string(unique ? "CREATE UNIQUE INDEX " : "CREATE INDEX ") + quoteIdent(store) + " ON " +
                      quoteIdent(table->store) + "(" + list + ")");
}

}  // namespace

int64_t basicDdl(ServerSession& s, std::string_view text, std::vector<Param>&) {
  Parser p(text);
  // Every branch works inside this one transaction, and an error thrown in any of them leaves
  // before the commit at the end. A table whose rows or unique index could not be made is
  // therefore not committed.
  WriteTxn txn(s.db());
  if (p.acceptKeyword("CREATE")) {
    // Only the view and synonym branches make use of this flag.
    bool replace = false;
    if (p.acceptKeyword("OR")) {
      p.expectKeyword("REPLACE");
      replace = true;
    }
    bool global = p.acceptKeyword("GLOBAL");
    if (global) p.expectKeyword("TEMPORARY");
    if (p.acceptKeyword("TABLE")) createTable(s, p, global);
    else if (p.acceptKeyword("UNIQUE")) {
      p.expectKeyword("INDEX");
      createIndex(s, p, true);
    } else if (p.acceptKeyword("INDEX")) createIndex(s, p, false);
    else if (p.acceptKeyword("SEQUENCE")) createSequence(s, p);
    else if (p.acceptKeyword("FORCE") || p.peekKeyword("VIEW")) {
      // VIEW is still unread here, whether FORCE was taken or VIEW merely peeked at. FORCE changes
      // nothing else: the query must translate all the same.
      p.acceptKeyword("VIEW");
      createView(s, p, replace);
    } else if (p.acceptKeyword("PUBLIC")) {
      p.expectKeyword("SYNONYM");
      createSynonym(s, p, true, replace);
    } else if (p.acceptKeyword("SYNONYM")) createSynonym(s, p, false, replace);
    else if (p.acceptKeyword("USER")) {
      std::string name = p.parseName();
      p.expectKeyword("IDENTIFIED");
      p.expectKeyword("BY");
      std::string pw = p.next().text;
      s.catalog().createUser(name, pw);
    } else {
      throw OraError(901, "invalid CREATE command");
    }
  } else if (p.acceptKeyword("DROP")) {
    if (p.acceptKeyword("TABLE")) {
      auto obj = s.resolveObject(p.parseQualifiedName());
      if (obj->type != "TABLE") throw OraError(942, "table or view does not exist");
      // Checked before anything is removed, so a table another session has locked stays whole.
      if (s.tableLockedByOthers(obj->id))
        throw OraError(54, "resource busy and acquire with NOWAIT specified or timeout expired");
      s.catalog().dropTable(obj->id);
    } else if (p.acceptKeyword("VIEW")) {
      auto obj = s.resolveObject(p.parseQualifiedName());
      if (obj->type != "VIEW") throw OraError(942, "table or view does not exist");
      // IF EXISTS lets a catalog entry go even when its SQLite view is already missing; the index
      // branch below does the same.
      execSql(s.db(), "DROP VIEW IF EXISTS " + quoteIdent(obj->store));
      s.catalog().dropObject(obj->id);
    } else if (p.acceptKeyword("INDEX")) {
      auto [owner, name] = ownerAndName(s, p.parseQualifiedName());
      auto obj = s.catalog().findObject(owner, name, 4);
      if (!obj) throw OraError(1418, "specified index does not exist");
      execSql(s.db(), "DROP INDEX IF EXISTS " + quoteIdent(obj->store));
      s.catalog().dropObject(obj->id);
    } else if (p.acceptKeyword("SEQUENCE")) {
      auto n = p.parseQualifiedName();
      auto [owner, name] = ownerAndName(s, n);
      auto obj = s.catalog().findObject(owner, name);
      // The name may belong to an object of another type, which counts as no sequence at all.
      if (!obj || obj->type != "SEQUENCE") throw OraError(2289, "sequence does not exist");
      s.catalog().dropObject(obj->id);
    } else if (p.acceptKeyword("USER")) {
      std::string name = p.parseName();
      auto u = s.catalog().findUser(name);
      if (!u) throw OraError(1918, "user '" + name + "' does not exist");
      // The dot is part of the table's name: within one pair of quotes SQLite reads a single
      // identifier, not a schema and a table.
      Stmt d(s.db(), "DELETE FROM \"SYS.USER$\" WHERE \"USER#\" = ?");
      d.bind(1, u->id);
      d.run();
    } else {
      throw OraError(950, "invalid DROP option");
    }
  } else if (p.acceptKeyword("GRANT") || p.acceptKeyword("REVOKE")) {
    // privileges belong to the security part; accepted here
  } else {
    throw OraError(900, "invalid SQL statement");
  }
  txn.commit();
  return 0;
}

}  // namespace tarvik::server
