#include "server/ddl/dispatch.h"

#include "server/ddl/executors.h"
#include "server/engine/hooks.h"
#include "server/engine/sqlite_util.h"
#include "server/session/server_session.h"

// Reads the leading words of a DDL/DCL statement and hands it to its
// executor. Every executor commits its own work atomically.

namespace tarvik::server::ddl {

namespace {

void create(Context& c) {
  c.expectWord("CREATE");
  CreateOptions o;
  if (c.acceptWord("OR")) {
    c.expectWord("REPLACE");
    o.orReplace = true;
  }
  for (;;) {
    if (c.acceptWord("PUBLIC")) o.isPublic = true;
    else if (c.acceptWord("GLOBAL")) {
      c.expectWord("TEMPORARY");
      o.globalTemporary = true;
    } else if (c.acceptWord("UNIQUE")) o.unique = true;
    else if (c.acceptWord("BITMAP")) o.bitmap = true;
    else if (c.acceptWord("FORCE")) o.force = true;
    else if (c.peekWord("NO") && c.peekWord("FORCE", 1)) {
      c.p.next();
      c.p.next();
    } else if (c.acceptWord("NOFORCE")) {
    } else if (c.acceptWord("SHARED")) o.shared = true;
    else if (c.acceptWord("BIGFILE")) o.tablespaceKind = "BIGFILE";
    else if (c.acceptWord("SMALLFILE")) {
    } else if (c.peekWord("TEMPORARY") && c.peekWord("TABLESPACE", 1)) {
      c.p.next();
      o.tablespaceKind = "TEMPORARY";
    } else if (c.peekWord("UNDO") && c.peekWord("TABLESPACE", 1)) {
      c.p.next();
      o.tablespaceKind = "UNDO";
    } else break;
  }
  size_t unitStart = c.p.position();
  if (c.acceptWord("TABLE")) return createTable(c, o);
  if (c.acceptWord("INDEX")) return createIndex(c, o);
  if (c.acceptWord("VIEW")) return createView(c, o);
  if (c.acceptWord("SEQUENCE")) return createSequence(c);
  if (c.acceptWord("SYNONYM")) return createSynonym(c, o);
  if (c.acceptWord("USER")) return createUser(c);
  if (c.acceptWord("ROLE")) return createRole(c);
  if (c.acceptWord("PROFILE")) return createProfile(c);
  if (c.acceptWord("TABLESPACE")) return createTablespace(c, o);
  if (c.acceptWord("CLUSTER")) return createCluster(c);
  if (c.acceptWord("DIRECTORY")) return createDirectory(c, o);
  if (c.peekWord("DATABASE") && c.peekWord("LINK", 1)) {
    c.p.next();
    c.p.next();
    return createDatabaseLink(c, o);
  }
  for (const char* unit : {"PROCEDURE", "FUNCTION", "PACKAGE", "TRIGGER", "TYPE"})
    if (c.peekWord(unit)) return createStoredUnit(c, o, unitStart);
  c.fail(901, "invalid CREATE command");
}

void alter(Context& c) {
  c.expectWord("ALTER");
  if (c.acceptWord("TABLE")) return alterTable(c);
  if (c.acceptWord("INDEX")) return alterIndex(c);
  if (c.acceptWord("USER")) return alterUser(c);
  if (c.acceptWord("ROLE")) return alterRole(c);
  if (c.acceptWord("PROFILE")) return alterProfile(c);
  if (c.acceptWord("TABLESPACE")) return alterTablespace(c);
  if (c.acceptWord("SEQUENCE")) return alterSequence(c);
  for (const char* unit : {"VIEW", "PROCEDURE", "FUNCTION", "PACKAGE", "TRIGGER", "TYPE"})
    if (c.acceptWord(unit)) {
      std::string type = unit;
      if ((type == "PACKAGE" || type == "TYPE") && c.acceptWord("BODY")) type += " BODY";
      return alterCompile(c, type);
    }
  c.fail(940, "invalid ALTER command");
}

void drop(Context& c) {
  c.expectWord("DROP");
  if (c.acceptWord("TABLE")) return dropTable(c);
  if (c.acceptWord("INDEX")) return dropIndex(c);
  if (c.acceptWord("USER")) return dropUser(c);
  if (c.acceptWord("ROLE")) return dropRole(c);
  if (c.acceptWord("PROFILE")) return dropProfile(c);
  if (c.acceptWord("TABLESPACE")) return dropTablespace(c);
  if (c.acceptWord("PUBLIC")) {
    if (c.acceptWord("SYNONYM")) {
      std::string name = c.p.parseName();
      c.acceptWord("FORCE");
      c.end();
      c.require("DROP PUBLIC SYNONYM");
      auto obj = c.catalog.findObject("PUBLIC", name);
      if (!obj || obj->type != "SYNONYM") throw OraError(1432, "public synonym to be dropped does not exist");
      Atomic txn(c.db);
      c.invalidateDependants("PUBLIC", name);
      c.catalog.dropObject(obj->id);
      txn.commit();
      return;
    }
    c.expectWord("DATABASE");
    c.expectWord("LINK");
    return dropDatabaseLink(c, true);
  }
  if (c.peekWord("DATABASE") && c.peekWord("LINK", 1)) {
    c.p.next();
    c.p.next();
    return dropDatabaseLink(c, false);
  }
  if (c.acceptWord("DIRECTORY")) {
    std::string name = c.p.parseName();
    c.end();
    c.require("DROP ANY DIRECTORY");
    auto obj = c.catalog.findObject("SYS", name, objectNamespace("DIRECTORY"));
    if (!obj) throw OraError(4043, "object " + name + " does not exist");
    Atomic txn(c.db);
    c.catalog.dropObject(obj->id);
    Stmt st(c.db, "DELETE FROM dd_directory WHERE directory_name = ?1");
    st.bind(1, name);
    st.run();
    Stmt gr(c.db, "DELETE FROM dd_tab_priv WHERE owner = 'SYS' AND table_name = ?1");
    gr.bind(1, name);
    gr.run();
    txn.commit();
    return;
  }
  if (c.acceptWord("CLUSTER")) return dropCluster(c);
  for (const char* kind : {"VIEW", "SEQUENCE", "SYNONYM", "PROCEDURE", "FUNCTION", "PACKAGE", "TRIGGER", "TYPE"})
    if (c.acceptWord(kind)) {
      std::string type = kind;
      if ((type == "PACKAGE" || type == "TYPE") && c.acceptWord("BODY")) type += " BODY";
      return dropSimple(c, type);
    }
  // Kinds that have no DROP statement in Oracle.
  c.fail(950, "invalid DROP option");
}

int64_t run(ServerSession& s, std::string_view sql, void (*fn)(Context&)) {
  Context c(s, sql);
  fn(c);
  return 0;
}

}  // namespace

void registerExecutors() {
  registerDdlExecutor("CREATE", [](ServerSession& s, std::string_view sql, std::vector<Param>&) {
    return run(s, sql, create);
  });
  registerDdlExecutor("ALTER", [](ServerSession& s, std::string_view sql, std::vector<Param>&) {
    return run(s, sql, alter);
  });
  registerDdlExecutor("DROP", [](ServerSession& s, std::string_view sql, std::vector<Param>&) {
    return run(s, sql, drop);
  });
  registerDdlExecutor("GRANT", [](ServerSession& s, std::string_view sql, std::vector<Param>&) {
    return run(s, sql, [](Context& c) {
      c.expectWord("GRANT");
      grant(c);
    });
  });
  registerDdlExecutor("REVOKE", [](ServerSession& s, std::string_view sql, std::vector<Param>&) {
    return run(s, sql, [](Context& c) {
      c.expectWord("REVOKE");
      revoke(c);
    });
  });
  registerDdlExecutor("COMMENT", [](ServerSession& s, std::string_view sql, std::vector<Param>&) {
    return run(s, sql, [](Context& c) {
      c.expectWord("COMMENT");
      commentOn(c);
    });
  });
  registerDdlExecutor("RENAME", [](ServerSession& s, std::string_view sql, std::vector<Param>&) {
    return run(s, sql, [](Context& c) {
      c.expectWord("RENAME");
      renameObject(c);
    });
  });
  registerDdlExecutor("TRUNCATE", [](ServerSession& s, std::string_view sql, std::vector<Param>&) {
    return run(s, sql, [](Context& c) {
      c.expectWord("TRUNCATE");
      truncateTable(c);
    });
  });
  registerDdlExecutor("FLASHBACK", [](ServerSession& s, std::string_view sql, std::vector<Param>&) {
    return run(s, sql, [](Context& c) {
      c.expectWord("FLASHBACK");
      flashbackTable(c);
    });
  });
  registerDdlExecutor("PURGE", [](ServerSession& s, std::string_view sql, std::vector<Param>&) {
    return run(s, sql, [](Context& c) {
      c.expectWord("PURGE");
      purge(c);
    });
  });
  // Accepted and recorded nowhere: statistics and auditing have no effect here.
  for (const char* kw : {"ANALYZE", "AUDIT", "NOAUDIT"})
    registerDdlExecutor(kw, [](ServerSession&, std::string_view, std::vector<Param>&) -> int64_t { return 0; });
}

}  // namespace tarvik::server::ddl
