#include "server/engine/catalog.h"
#include "server/engine/sqlite_util.h"
#include "server/packages/packages.h"
#include "server/plsql/frontend.h"
#include "server/plsql/units.h"

// SYS.DBMS_FLASHBACK as PL/SQL: the current SCN, read where V$DATABASE
// reads it. Flashback queries themselves are not kept: no older row
// versions exist to read.

namespace tarvik::server::packages {

namespace {

const char* kSpec = R"(PACKAGE DBMS_FLASHBACK AS
  FUNCTION get_system_change_number RETURN NUMBER;
END DBMS_FLASHBACK;
)";

const char* kBody = R"(PACKAGE BODY DBMS_FLASHBACK AS
  FUNCTION get_system_change_number RETURN NUMBER IS
    scn NUMBER;
  BEGIN
    SELECT current_scn INTO scn FROM v$database;
    RETURN scn;
  END;
END DBMS_FLASHBACK;
)";

}  // namespace

void createFlashbackPackageSource(sqlite3* db) {
  storeSystemSource(db, "DBMS_FLASHBACK", "PACKAGE", kSpec);
  storeSystemSource(db, "DBMS_FLASHBACK", "PACKAGE BODY", kBody);
  // the compiler checks calls against the package's published subprograms
  Catalog c(db);
  auto pkg = c.findObject("SYS", "DBMS_FLASHBACK", objectNamespace("PACKAGE"));
  if (!pkg) return;
  Stmt known(db, "SELECT 1 FROM dd_procedure WHERE object_id = ?1");
  known.bind(1, pkg->id);
  if (known.step()) return;
  ddl::writeArguments(db, "SYS", "DBMS_FLASHBACK", pkg->id, "PACKAGE", plsql::analyze(kSpec).subprograms);
}

}  // namespace tarvik::server::packages
