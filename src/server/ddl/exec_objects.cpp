/*
 * Executes the DDL statements for views, sequences, synonyms, directories and database links,
 * along with COMMENT ON, RENAME and the drop shared by several object types. Each executor reads
 * its clauses from the token stream in the Context, calls c.end() before it touches the catalog,
 * checks privileges and existing names, and then writes inside an Atomic that ends with commit().
 * An object is spread over a catalog row, dd_ tables keyed by id or by owner and name, and for a
 * view also a SQLite view, so create, replace, rename and drop have to keep these in step.
 * Replacing a view or synonym drops and re-creates it, then hands the old object number and
 * creation time to the new row.
 */
#include <set>

#include "server/ddl/executors.h"
#include "server/ddl/table_ops.h"
#include "server/engine/sqlite_util.h"
#include "server/session/basic_ddl.h"
#include "server/session/server_session.h"
#include "server/sql/translator.h"

namespace tarvik::server::ddl {

namespace {

// Declared ahead because the three collectors call each other: a query holds table references and
// expressions, and both can hold further queries.
void collectTables(const sql::Select& s, std::vector<const sql::TableRef*>& out);

// A reference can be a plain table, an inline query or a join with two sides. The branches are
// independent tests, so a join adds nothing itself but descends into both sides: for "A JOIN
// (SELECT * FROM B)" the left gives A and the right gives B.
void collectRef(const sql::TableRef& t, std::vector<const sql::TableRef*>& out) {
  if (t.kind == sql::TableRef::Kind::Table) out.push_back(&t);
  if (t.select) collectTables(*t.select, out);
  if (t.left) collectRef(*t.left, out);
  if (t.right) collectRef(*t.right, out);
}

// Descends through function and operator arguments to reach subqueries, so a table used only
// inside "x IN (SELECT ...)" is found too. A null expression, such as a missing WHERE, ends the
// walk.
void collectExpr(const sql::Expr* e, std::vector<const sql::TableRef*>& out) {
  if (!e) return;
  if (e->select) collectTables(*e->select, out);
  for (const auto& a : e->args) collectExpr(a.get(), out);
}

// The left and right members are the two halves of a set operation such as UNION and are visited
// first. The collected pointers refer into the parse tree, so the Select must outlive the vector.
// Duplicates are kept, and the caller has to filter them.
void collectTables(const sql::Select& s, std::vector<const sql::TableRef*>& out) {
  if (s.left) collectTables(*s.left, out);
  if (s.right) collectTables(*s.right, out);
  for (const auto& w : s.with)
    if (w.select) collectTables(*w.select, out);
  for (const auto& f : s.from) collectRef(*f, out);
  collectExpr(s.where.get(), out);
  for (const auto& i : s.items) collectExpr(i.expr.get(), out);
}

// Gives a re-created object its old OBJECT_ID and CREATED back.
void keepIdentity(Context& c, int64_t newId, int64_t oldId, const std::string& created) {
  // The old object's row must already be gone, or two rows would carry the same number for a
  // moment. With old id 50 and new id 73, row 73 becomes row 50 and gets the old creation time.
  exec(c, "UPDATE \"SYS.OBJ$\" SET \"OBJ#\" = ?1, CTIME = ?2 WHERE \"OBJ#\" = ?3",
       {std::to_string(oldId), created, std::to_string(newId)});
  // Column, synonym and sequence details are stored under the object number, so they have to move
  // along with it. Tables with no row for the new number are simply not changed.
  for (const char* t : {"SYS.COL$", "SYS.SYN$", "SYS.SEQ$"})
    exec(c, std::string("UPDATE ") + quoteIdent(t) + " SET \"OBJ#\" = ?1 WHERE \"OBJ#\" = ?2",
         {std::to_string(oldId), std::to_string(newId)});
}

// Has to be called before the object is dropped, as it reads the row the drop removes. If there is
// no such row it returns the current time.
std::string createdOf(Context& c, int64_t id) {
  Stmt st(c.db, "SELECT CTIME FROM \"SYS.OBJ$\" WHERE \"OBJ#\" = ?1");
  st.bind(1, id);
  return st.step() ? st.getText(0) : nowText();
}

}  // namespace

// Parses the whole statement, translates the query to SQLite, then replaces or creates the catalog
// entries and records what the query depends on. Translation happens before any write, so a query
// that fails without FORCE leaves an existing view as it was.
void createView(Context& c, const CreateOptions& o) {
  QualifiedName v = c.name("view");
  c.requireFor(v.owner, "CREATE VIEW", "CREATE ANY VIEW");
  // Optional column aliases; when the list is absent the vector stays empty and is passed on to
  // viewSelect that way.
  std::vector<std::string> names;
  if (c.p.acceptOp("(")) {
    do {
      names.push_back(c.p.parseName());
    } while (c.p.acceptOp(","));
    c.p.expectOp(")");
  }
  c.expectWord("AS");
  // The parser positions before and after the query cut out its source text, so dd_view stores the
  // SELECT as it was typed, without the alias list or a trailing WITH clause.
  size_t from = c.p.position();
  sql::SelectPtr sel = c.p.parseSelect();
  std::string text = c.text(from, c.p.position());
  if (c.acceptWord("WITH")) {
    if (!c.acceptWord("READ")) c.expectWord("CHECK");
    c.expectWord("OPTION");
    if (c.acceptWord("CONSTRAINT")) c.p.parseName();
  }
  c.end();
  auto old = c.catalog.findObject(v.owner, v.name);
  // OR REPLACE covers only an existing view. A table or synonym of the same name raises 955 even
  // with OR REPLACE.
  if (old && (!o.orReplace || old->type != "VIEW")) throw OraError(955, "name is already used by an existing object");

  std::vector<ColumnInfo> cols;
  std::string select;
  std::string error;
  try {
    sql::Translator tr(c.session, nullptr, 0);
    tr.setSourceText(c.p.text());
    auto t = tr.translateQuery(*sel);
    select = viewSelect(t, names, cols);
  } catch (const OraError& e) {
    // Only with FORCE is a translation error kept, and a non-empty error then selects the INVALID
    // branch below. Without FORCE it leaves here, before the transaction starts.
    if (!o.force) throw;
    error = e.what();
  }
  Atomic txn(c.db);
  std::string created;
  if (old) {
    // Read first, because dropObject below removes the row that holds the time.
    created = createdOf(c, old->id);
    // The dependants are looked up by owner and name, so this is done while the old view still
    // stands.
    c.invalidateDependants(v.owner, v.name);
    execSql(c.db, "DROP VIEW IF EXISTS " + quoteIdent(old->store));
    c.catalog.dropObject(old->id);
    // The three tables are keyed differently: dd_view has a view_name and needs no type, while the
    // other two use name and must be limited to type VIEW so that rows of another type under the
    // same name stay.
    for (const char* t : {"dd_view", "dd_error", "dd_dependency"})
      exec(c, std::string("DELETE FROM ") + t + " WHERE owner = ?1 AND " +
                  (std::string(t) == "dd_view" ? "view_name" : "name") + " = ?2" +
                  (std::string(t) == "dd_view" ? "" : " AND type = 'VIEW'"),
           {v.owner, v.name});
  }
  int64_t id;
  if (error.empty()) {
    id = c.catalog.createView(v.owner, v.name, select, cols);
  } else {
    // A FORCE view that does not compile: INVALID, with its error recorded.
    id = c.catalog.createObject(v.owner, v.name, "VIEW");
    c.catalog.setStatus(id, "INVALID");
    // The message number is read from the text after its first four characters: "ORA-00942: ..."
    // gives atoi("00942: ...") = 942, since atoi stops at the colon. A text of nine characters or
    // fewer is recorded with number 0.
    exec(c, "INSERT INTO dd_error (owner, name, type, sequence, line, position, text, message_number) VALUES "
            "(?1, ?2, 'VIEW', 1, 0, 0, ?3, ?4)",
         {v.owner, v.name, error, error.size() > 9 ? std::to_string(std::atoi(error.c_str() + 4)) : "0"});
  }
  if (old) {
    // A replaced view keeps its old number, so id is set back as well. The dd_view row below would
    // otherwise point to a number that no longer exists.
    keepIdentity(c, id, old->id, created);
    id = old->id;
  }
  exec(c, "INSERT INTO dd_view (obj_id, owner, view_name, text) VALUES (?1, ?2, ?3, ?4)",
       {std::to_string(id), v.owner, v.name, text});
  std::vector<const sql::TableRef*> refs;
  // Works on the parse tree and not on the translated query, so dependencies are recorded for an
  // INVALID view as well.
  collectTables(*sel, refs);
  std::set<std::string> seen;
  for (const auto* r : refs) {
    // A name behind a database link is not resolved here: it is recorded with type TABLE and the
    // names as typed. A local name that resolves gets its real owner, name and type. One that does
    // not is recorded as NON-EXISTENT under the typed owner, or the current schema if none was
    // typed.
    auto obj = r->link.empty() ? c.session.resolveObject(r->names, false) : std::nullopt;
    std::string refOwner = obj ? obj->owner : (r->names.size() > 1 ? r->names[0] : c.schema);
    std::string refName = obj ? obj->name : r->names.back();
    std::string refType = obj ? obj->type : (r->link.empty() ? "NON-EXISTENT" : "TABLE");
    // One row per owner and name: a self-join of EMP yields two references, and the second insert
    // fails and is skipped.
    if (!seen.insert(refOwner + "." + refName).second) continue;
    c.addDependency(v.owner, v.name, "VIEW", refOwner, refName, refType, r->link);
  }
  txn.commit();
}

// Reads the options in any order, fills in the limits that were not given according to the
// direction, checks the result and stores it. The limits are kept as decimal text because the
// 27-digit defaults do not fit into an int64_t.
void createSequence(Context& c) {
  QualifiedName q = c.name("sequence");
  c.requireFor(q.owner, "CREATE SEQUENCE", "CREATE ANY SEQUENCE");
  SequenceInfo s;
  // These flags, and not the limit texts, decide whether a default is used. "MAXVALUE 10
  // NOMAXVALUE" therefore ends with the default: the 10 stays in the text until the default
  // overwrites it below.
  bool minGiven = false, maxGiven = false, startGiven = false;
  int64_t start = 0;
  for (;;) {
    if (c.acceptWord("START")) {
      c.expectWord("WITH");
      start = c.integer();
      startGiven = true;
    } else if (c.acceptWord("INCREMENT")) {
      c.expectWord("BY");
      s.increment = c.integer();
      if (s.increment == 0) throw OraError(4002, "INCREMENT must be a non-zero integer");
    } else if (c.acceptWord("MAXVALUE")) {
      s.maxValue = std::to_string(c.integer());
      maxGiven = true;
    } else if (c.acceptWord("NOMAXVALUE")) {
      maxGiven = false;
    } else if (c.acceptWord("MINVALUE")) {
      s.minValue = std::to_string(c.integer());
      minGiven = true;
    } else if (c.acceptWord("NOMINVALUE")) {
      minGiven = false;
    } else if (c.acceptWord("CYCLE")) {
      s.cycle = true;
    } else if (c.acceptWord("NOCYCLE")) {
      s.cycle = false;
    } else if (c.acceptWord("ORDER")) {
      s.order = true;
    } else if (c.acceptWord("NOORDER")) {
      s.order = false;
    } else if (c.acceptWord("CACHE")) {
      s.cache = c.integer();
      // 0 is what NOCACHE stores, and a cache of 1 is refused, so a sequence created here with an
      // explicit CACHE holds 2 or more.
      if (s.cache < 2) throw OraError(4010, "the number of values to CACHE must be greater than 1");
    } else if (c.acceptWord("NOCACHE")) {
      s.cache = 0;
    } else {
      break;
    }
  }
  c.end();
  // The direction is known only after all options are read, so the defaults are set here. An
  // ascending sequence runs from 1 up to the 27-digit limit, a descending one from -1 down to its
  // negative counterpart.
  if (s.increment < 0) {
    if (!maxGiven) s.maxValue = "-1";
    if (!minGiven) s.minValue = "-999999999999999999999999999";
  } else {
    if (!minGiven) s.minValue = "1";
    if (!maxGiven) s.maxValue = "999999999999999999999999999";
  }
  // Without START WITH an ascending sequence begins at its minimum and a descending one at its
  // maximum: "INCREMENT BY -2" alone begins at -1. That side holds either 1, -1 or a number read
  // as int64_t, so stoll does not meet a 27-digit default, which would be out of its range.
  s.lastNumber = startGiven ? start : (s.increment < 0 ? std::stoll(s.maxValue) : std::stoll(s.minValue));
  if (minGiven && maxGiven && std::stod(s.minValue) >= std::stod(s.maxValue))
    throw OraError(4028, "cannot create MINVALUE equal to or greater than MAXVALUE");
  // The comparisons use double because the limit may be a 27-digit default that stoll could not
  // convert. Only an explicit start needs the checks, as a derived one is itself a limit.
  if (startGiven && (static_cast<double>(start) < std::stod(s.minValue)))
    throw OraError(4006, "START WITH cannot be less than MINVALUE");
  if (startGiven && (static_cast<double>(start) > std::stod(s.maxValue)))
    throw OraError(4008, "START WITH cannot be more than MAXVALUE");
  Atomic txn(c.db);
  c.catalog.createSequence(q.owner, q.name, s);
  txn.commit();
}

// Turns each option into a column and value pair and writes nothing until the whole statement has
// been read. Options that are not named keep their stored values, so no defaults are filled in
// here.
void alterSequence(Context& c) {
  QualifiedName q = c.name("sequence");
  auto obj = c.catalog.findObject(q.owner, q.name);
  if (!obj || obj->type != "SEQUENCE") throw OraError(2289, "sequence does not exist");
  c.requireFor(q.owner, "", "ALTER ANY SEQUENCE");
  // Applied in the order they were written, so if an option is repeated the last one wins.
  std::vector<std::pair<std::string, std::string>> sets;
  for (;;) {
    if (c.acceptWord("INCREMENT")) {
      c.expectWord("BY");
      sets.push_back({"INCREMENT$", std::to_string(c.integer())});
    } else if (c.acceptWord("MAXVALUE")) sets.push_back({"MAXVALUE", std::to_string(c.integer())});
    else if (c.acceptWord("NOMAXVALUE")) sets.push_back({"MAXVALUE", "999999999999999999999999999"});
    else if (c.acceptWord("MINVALUE")) sets.push_back({"MINVALUE", std::to_string(c.integer())});
    else if (c.acceptWord("NOMINVALUE")) sets.push_back({"MINVALUE", "1"});
    else if (c.acceptWord("CYCLE")) sets.push_back({"CYCLE#", "1"});
    else if (c.acceptWord("NOCYCLE")) sets.push_back({"CYCLE#", "0"});
    else if (c.acceptWord("ORDER")) sets.push_back({"ORDER$", "1"});
    else if (c.acceptWord("NOORDER")) sets.push_back({"ORDER$", "0"});
    else if (c.acceptWord("CACHE")) sets.push_back({"CACHE", std::to_string(c.integer())});
    else if (c.acceptWord("NOCACHE")) sets.push_back({"CACHE", "0"});
    else if (c.peekWord("START")) throw OraError(2283, "cannot alter starting sequence number");
    else break;
  }
  c.end();
  // Reached when the first word after the name is no known option and the statement ends there, as
  // in a bare "ALTER SEQUENCE s".
  if (sets.empty()) throw OraError(2286, "no options specified for ALTER SEQUENCE");
  Atomic txn(c.db);
  // A column name cannot be a bound parameter, so it is joined into the statement. It comes from
  // the fixed names in the loop above, while the value typed by the user is bound.
  for (const auto& [col, v] : sets)
    exec(c, "UPDATE \"SYS.SEQ$\" SET " + quoteIdent(col) + " = ?1 WHERE \"OBJ#\" = ?2", {v, std::to_string(obj->id)});
  c.touch(obj->id);
  txn.commit();
}

// Creates a private or public synonym. The target need not exist: only its names are stored, and
// the dependency row notes whether it was found.
void createSynonym(Context& c, const CreateOptions& o) {
  QualifiedName s = c.name("synonym");
  // A public synonym belongs to the owner PUBLIC, so an owner typed before its name is a syntax
  // error and not a choice of schema.
  if (o.isPublic) {
    if (s.ownerGiven) c.fail(933, "SQL command not properly ended");
    s.owner = "PUBLIC";
    c.require("CREATE PUBLIC SYNONYM");
  } else {
    c.requireFor(s.owner, "CREATE SYNONYM", "CREATE ANY SYNONYM");
  }
  c.expectWord("FOR");
  QualifiedName t = c.name();
  SynonymInfo target{t.owner, t.name, ""};
  // A link name may have several parts, joined here with dots: "@sales.example" is stored as
  // "sales.example". An owner that was not typed is cleared, because the one filled in by c.name()
  // is a local default that need not apply on the remote side.
  if (c.p.acceptOp("@")) {
    target.link = c.p.parseName();
    while (c.p.acceptOp(".")) target.link += "." + c.p.parseName();
    if (!t.ownerGiven) target.owner.clear();
  }
  c.end();
  Atomic txn(c.db);
  auto old = c.catalog.findObject(s.owner, s.name);
  std::string created;
  // The old row must go before the new one is created under the same name, and its creation time
  // has to be read before that.
  if (old) {
    if (!o.orReplace || old->type != "SYNONYM") throw OraError(955, "name is already used by an existing object");
    created = createdOf(c, old->id);
    c.catalog.dropObject(old->id);
    exec(c, "DELETE FROM dd_dependency WHERE owner = ?1 AND name = ?2 AND type = 'SYNONYM'", {s.owner, s.name});
  }
  int64_t id = c.catalog.createSynonym(s.owner, s.name, target);
  if (old) keepIdentity(c, id, old->id, created);
  // A target behind a link gets no dependency row. A local one is looked up only now, after the
  // synonym is in place, to find its type.
  if (target.link.empty()) {
    auto obj = c.catalog.findObject(target.owner, target.name);
    c.addDependency(s.owner, s.name, "SYNONYM", target.owner, target.name, obj ? obj->type : "NON-EXISTENT");
  }
  txn.commit();
}

// One routine for the types that need no storage work beyond a SQLite view. The type given by the
// caller selects the error, the privilege and the extra rows to clear.
void dropSimple(Context& c, const std::string& type) {
  QualifiedName q = c.name(type == "SEQUENCE" ? "sequence" : "table");
  // FORCE is accepted after the name whatever the type and changes nothing, whereas CASCADE
  // CONSTRAINTS is read for views only.
  bool force = c.acceptWord("FORCE");
  if (type == "VIEW" && c.acceptWord("CASCADE")) c.expectWord("CONSTRAINTS");
  (void)force;
  c.end();
  std::optional<ObjectInfo> obj;
  // Several objects can share a name, such as a package and its body, so the exact type is picked
  // from all of them. Rows with a subname are parts of another object and are passed over.
  for (const auto& o : c.catalog.findObjects(q.owner, q.name))
    if (o.type == type && o.subname.empty()) obj = o;
  if (!obj) {
    if (type == "SEQUENCE") throw OraError(2289, "sequence does not exist");
    if (type == "SYNONYM") throw OraError(1434, "private synonym to be dropped does not exist");
    if (type == "VIEW") throw OraError(942, "table or view does not exist");
    throw OraError(4043, "object " + q.name + " does not exist");
  }
  // Types not listed here, such as functions and packages, fall through to DROP ANY PROCEDURE.
  std::string anyPriv = type == "VIEW" ? "DROP ANY VIEW" : type == "SEQUENCE" ? "DROP ANY SEQUENCE"
                        : type == "SYNONYM" ? "DROP ANY SYNONYM"
                        : (type == "TYPE" || type == "TYPE BODY") ? "DROP ANY TYPE"
                        : type == "TRIGGER" ? "DROP ANY TRIGGER" : "DROP ANY PROCEDURE";
  c.requireFor(q.owner, "", anyPriv);
  Atomic txn(c.db);
  c.invalidateDependants(q.owner, q.name);
  // Removes one object with the rows that describe it. Source, errors and dependencies are matched
  // by type as well as name, so dropping a package body leaves the rows of its specification. The
  // deletes by id can run for all types, as they match nothing where an object has no such rows.
  auto dropOne = [&](const ObjectInfo& o) {
    if (o.type == "VIEW" && !o.store.empty()) execSql(c.db, "DROP VIEW IF EXISTS " + quoteIdent(o.store));
    c.catalog.dropObject(o.id);
    for (const char* sql : {"DELETE FROM dd_source WHERE owner = ?1 AND name = ?2 AND type = ?3",
                            "DELETE FROM dd_error WHERE owner = ?1 AND name = ?2 AND type = ?3",
                            "DELETE FROM dd_dependency WHERE owner = ?1 AND name = ?2 AND type = ?3"})
      exec(c, sql, {o.owner, o.name, o.type});
    exec(c, "DELETE FROM dd_procedure WHERE object_id = ?1", {std::to_string(o.id)});
    exec(c, "DELETE FROM dd_argument WHERE object_id = ?1", {std::to_string(o.id)});
    if (o.type == "VIEW") exec(c, "DELETE FROM dd_view WHERE obj_id = ?1", {std::to_string(o.id)});
    if (o.type == "TRIGGER") exec(c, "DELETE FROM dd_trigger WHERE obj_id = ?1", {std::to_string(o.id)});
  };
  dropOne(*obj);
  // A package or type takes its body along.
  if (type == "PACKAGE" || type == "TYPE")
    for (const auto& o : c.catalog.findObjects(q.owner, q.name))
      if (o.type == type + " BODY") dropOne(o);
  // Grants and comments are keyed by owner and name without a type. A body shares its name with
  // its package or type, and a trigger can share one with a table, so clearing them for these
  // would strip an object that still exists.
  if (type != "PACKAGE BODY" && type != "TYPE BODY" && type != "TRIGGER") {
    exec(c, "DELETE FROM dd_tab_priv WHERE owner = ?1 AND table_name = ?2", {q.owner, q.name});
    exec(c, "DELETE FROM dd_comment WHERE owner = ?1 AND table_name = ?2", {q.owner, q.name});
  }
  txn.commit();
}

// Stores, replaces or removes the comment of a table, view, materialized view or column. All of
// them live in dd_comment, where a table's own comment has an empty column name.
void commentOn(Context& c) {
  c.expectWord("ON");
  bool column = false;
  if (c.acceptWord("COLUMN")) column = true;
  else if (c.acceptWord("MATERIALIZED")) c.expectWord("VIEW");
  else if (!c.acceptWord("TABLE")) c.fail(905, "missing keyword");
  auto parts = c.p.parseQualifiedName();
  std::string owner, table, col;
  // The last part is the column and the rest names the table: "HR.EMP.SAL" leaves HR and EMP with
  // col SAL, while "EMP.SAL" leaves EMP in the current schema. A lone name cannot say which table
  // is meant and is refused.
  if (column) {
    // Picks up one more part in case the qualified name ended before the last dot.
    if (c.p.acceptOp(".")) parts.push_back(c.p.parseName());
    if (parts.size() < 2) c.fail(904, "invalid identifier");
    col = parts.back();
    parts.pop_back();
  }
  owner = parts.size() > 1 ? parts[0] : c.schema;
  table = parts.back();
  c.expectWord("IS");
  if (c.p.peek().kind != sql::TokenKind::String) c.fail(1780, "string literal required");
  std::string text = c.p.next().text;
  c.end();
  auto obj = c.catalog.findObject(owner, table);
  if (!obj || (obj->type != "TABLE" && obj->type != "VIEW" && obj->type != "MATERIALIZED VIEW"))
    throw OraError(942, "table or view does not exist");
  c.requireFor(owner, "", "COMMENT ANY TABLE");
  if (column) {
    bool found = false;
    // The column is checked against the catalog, so no comment can be stored for a name the table
    // does not have.
    for (const auto& ci : c.catalog.columns(obj->id)) found = found || ci.name == col;
    if (!found) throw OraError(904, "\"" + col + "\": invalid identifier");
  }
  Atomic txn(c.db);
  exec(c, "INSERT INTO dd_comment (owner, table_name, column_name, comments) VALUES (?1, ?2, ?3, ?4) "
          "ON CONFLICT (owner, table_name, column_name) DO UPDATE SET comments = excluded.comments",
       {owner, table, col, text});
  // An empty comment means removal. The upsert above has just written the empty text, and this
  // takes the row out again, so the end state is the same whether or not a comment existed before.
  if (text.empty()) exec(c, "DELETE FROM dd_comment WHERE owner = ?1 AND table_name = ?2 AND column_name = ?3",
                         {owner, table, col});
  txn.commit();
}

// Renames an object of the current schema only, which is why an owner on either name is refused.
void renameObject(Context& c) {
  auto from = c.p.parseQualifiedName();
  if (from.size() > 1) c.fail(1765, "specifying owner's name of the table is not allowed");
  c.expectWord("TO");
  auto to = c.p.parseQualifiedName();
  if (to.size() > 1) c.fail(1765, "specifying owner's name of the table is not allowed");
  c.end();
  auto obj = c.catalog.findObject(c.schema, from[0]);
  if (!obj) throw OraError(942, "table or view does not exist");
  if (obj->type != "TABLE" && obj->type != "VIEW" && obj->type != "SEQUENCE" && obj->type != "SYNONYM")
    throw OraError(2030, "can only select from fixed tables/views");
  // The new name must be free among objects of any type that findObject sees, not just those of
  // the same type.
  if (c.catalog.findObject(c.schema, to[0])) throw OraError(955, "name is already used by an existing object");
  Atomic txn(c.db);
  c.invalidateDependants(obj->owner, obj->name);
  if (obj->type == "TABLE") {
    // Tables have their names in many more places, so the helper that FLASHBACK TABLE also uses
    // does the work.
    renameTableRows(c, *obj, to[0]);
  } else {
    // The store name is derived from owner and name, so it changes with the rename. Objects
    // without one, such as sequences, keep an empty string here, which nullif turns into NULL in
    // the update below.
    std::string newStore = obj->store.empty() ? "" : Catalog::storeName(obj->owner, to[0]);
    if (obj->type == "VIEW" && !obj->store.empty())
      execSql(c.db, "ALTER TABLE " + quoteIdent(obj->store) + " RENAME TO " + quoteIdent(newStore));
    exec(c, "UPDATE \"SYS.OBJ$\" SET NAME = ?1, STORE = nullif(?2, '') WHERE \"OBJ#\" = ?3",
         {to[0], newStore, std::to_string(obj->id)});
    // Matched by id, so for a sequence or synonym it changes nothing.
    exec(c, "UPDATE dd_view SET view_name = ?1 WHERE obj_id = ?2", {to[0], std::to_string(obj->id)});
    // Comments and grants have no object id and are found by the old name, which obj still holds
    // because it was read before the update.
    exec(c, "UPDATE dd_comment SET table_name = ?1 WHERE owner = ?2 AND table_name = ?3", {to[0], obj->owner, obj->name});
    exec(c, "UPDATE dd_tab_priv SET table_name = ?1 WHERE owner = ?2 AND table_name = ?3", {to[0], obj->owner, obj->name});
  }
  c.touch(obj->id);
  txn.commit();
}

// Directories have no schema of their own: the name is unique in dd_directory and the catalog
// object belongs to SYS.
void createDirectory(Context& c, const CreateOptions& o) {
  std::string name = c.p.parseName();
  c.expectWord("AS");
  if (c.p.peek().kind != sql::TokenKind::String) c.fail(1780, "string literal required");
  std::string path = c.p.next().text;
  c.end();
  c.require("CREATE ANY DIRECTORY");
  Atomic txn(c.db);
  // Has to be asked before the upsert, after which the row exists in either case.
  bool existed = exists(c, "SELECT 1 FROM dd_directory WHERE directory_name = ?1", {name});
  if (existed && !o.orReplace) throw OraError(955, "name is already used by an existing object");
  exec(c, "INSERT INTO dd_directory VALUES (?1, ?2) ON CONFLICT (directory_name) DO UPDATE SET "
          "directory_path = excluded.directory_path", {name, path});
  // With OR REPLACE on an existing directory only the path changes. Its object number and grants
  // stay, and the user who replaces it is not granted anything new.
  if (!existed) {
    c.catalog.createObject("SYS", name, "DIRECTORY");
    // The creator may read and write it, as Oracle grants.
    if (c.user != "SYS")
      for (const char* p : {"READ", "WRITE"})
        exec(c, "INSERT OR IGNORE INTO dd_tab_priv (grantee, owner, table_name, grantor, privilege, grantable) "
                "VALUES (?1, 'SYS', ?2, 'SYS', ?3, 'YES')", {c.user, name, p});
  }
  txn.commit();
  // Called after the commit, when the new grants are in place.
  security::invalidatePrivileges();
}

// Stores a link under its full dotted name, owned by PUBLIC or by the connected user, with one
// catalog object and one dd_db_link row. The host text is kept as given, and no connection is
// tried here.
void createDatabaseLink(Context& c, const CreateOptions& o) {
  std::string name = c.p.parseName();
  while (c.p.acceptOp(".")) name += "." + c.p.parseName();
  std::string user, password, host;
  if (c.acceptWord("CONNECT")) {
    c.expectWord("TO");
    // With CURRENT_USER, or without a CONNECT clause, user stays empty, which is later stored as
    // NULL for both the name and the password.
    if (!c.acceptWord("CURRENT_USER")) {
      user = c.p.parseName();
      c.expectWord("IDENTIFIED");
      c.expectWord("BY");
      password = c.p.next().text;
    }
  }
  // Parsed so that the syntax is accepted; none of its values are kept.
  if (c.acceptWord("AUTHENTICATED")) {
    c.expectWord("BY");
    c.p.parseName();
    c.expectWord("IDENTIFIED");
    c.expectWord("BY");
    c.p.next();
  }
  if (c.acceptWord("USING")) {
    if (c.p.peek().kind != sql::TokenKind::String) c.fail(1780, "string literal required");
    host = c.p.next().text;
  }
  c.end();
  std::string owner = o.isPublic ? "PUBLIC" : c.user;
  c.require(o.isPublic ? "CREATE PUBLIC DATABASE LINK" : "CREATE DATABASE LINK");
  if (exists(c, "SELECT 1 FROM dd_db_link WHERE owner = ?1 AND db_link = ?2", {owner, name}))
    throw OraError(2011, "duplicate database link name");
  Atomic txn(c.db);
  c.catalog.createObject(owner, name, "DATABASE LINK");
  Stmt st(c.db, "INSERT INTO dd_db_link (owner, db_link, username, password, host, created) VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
  st.bind(1, owner).bind(2, name);
  // The two columns are set together, so a row holds either a user with its password or NULL in
  // both.
  if (user.empty()) st.bindNull(3).bindNull(4); else st.bind(3, user).bind(4, password);
  st.bind(5, host).bind(6, nowText());
  st.run();
  txn.commit();
}

// A private link is looked up under the connected user, so only a public one needs a privilege.
void dropDatabaseLink(Context& c, bool isPublic) {
  std::string name = c.p.parseName();
  while (c.p.acceptOp(".")) name += "." + c.p.parseName();
  c.end();
  std::string owner = isPublic ? "PUBLIC" : c.user;
  if (isPublic) c.require("DROP PUBLIC DATABASE LINK");
  if (!exists(c, "SELECT 1 FROM dd_db_link WHERE owner = ?1 AND db_link = ?2", {owner, name}))
    throw OraError(2024, "database link not found");
  Atomic txn(c.db);
  // An object of another type may have the same name, so only the link is dropped.
  for (const auto& o : c.catalog.findObjects(owner, name))
    if (o.type == "DATABASE LINK") c.catalog.dropObject(o.id);
  exec(c, "DELETE FROM dd_db_link WHERE owner = ?1 AND db_link = ?2", {owner, name});
  txn.commit();
}

}  // namespace tarvik::server::ddl
