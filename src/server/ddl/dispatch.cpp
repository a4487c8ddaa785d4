#include "server/ddl/dispatch.h"

#include "server/ddl/statements.h"
#include "server/ddl/statistics.h"
#include "server/engine/hooks.h"
#include "server/session/server_session.h"

// Reads the leading words of a DDL/DCL statement, parses the rest into the
// statement's tree, then runs its executor. Every executor commits its own
// work atomically.

namespace tarvik::server::ddl {

namespace {

CreateOptions createOptions(DdlParser& p) {
  CreateOptions o;
  if (p.acceptWord("OR")) {
    p.expectWord("REPLACE");
    o.orReplace = true;
  }
  for (;;) {
    if (p.acceptWord("PUBLIC")) o.isPublic = true;
    else if (p.acceptWord("GLOBAL")) {
      p.expectWord("TEMPORARY");
      o.globalTemporary = true;
    } else if (p.acceptWord("UNIQUE")) o.unique = true;
    else if (p.acceptWord("BITMAP")) o.bitmap = true;
    else if (p.acceptWord("FORCE")) o.force = true;
    else if (p.acceptWords("NO", "FORCE") || p.acceptWord("NOFORCE") || p.acceptWord("SMALLFILE")) {
    } else if (p.acceptWord("SHARED")) o.shared = true;
    else if (p.acceptWord("BIGFILE")) o.bigfile = true;
    else if (p.peekWord("TEMPORARY") && p.peekWord("TABLESPACE", 1)) {
      p.p.next();
      o.tablespaceKind = "TEMPORARY";
    } else if (p.peekWord("UNDO") && p.peekWord("TABLESPACE", 1)) {
      p.p.next();
      o.tablespaceKind = "UNDO";
    } else break;
  }
  return o;
}

std::unique_ptr<DdlStatement> parseCreate(DdlParser& p) {
  CreateOptions o = createOptions(p);
  if (p.acceptWord("TABLE")) return parseCreateTable(p, o);
  if (p.acceptWord("INDEX")) return parseCreateIndex(p, o);
  if (p.acceptWord("VIEW")) return parseCreateView(p, o);
  if (p.acceptWords("MATERIALIZED", "VIEW")) return parseCreateMaterializedView(p, o);
  if (p.acceptWord("SEQUENCE")) return parseCreateSequence(p);
  if (p.acceptWord("SYNONYM")) return parseCreateSynonym(p, o);
  if (p.acceptWord("USER")) return parseCreateUser(p);
  if (p.acceptWord("ROLE")) return parseCreateRole(p);
  if (p.acceptWord("PROFILE")) return parseCreateProfile(p);
  if (p.acceptWord("TABLESPACE")) return parseCreateTablespace(p, o);
  if (p.acceptWord("CLUSTER")) return parseCreateCluster(p);
  if (p.acceptWord("DIRECTORY")) return parseCreateDirectory(p, o);
  if (p.acceptWords("DATABASE", "LINK")) return parseCreateDatabaseLink(p, o);
  if (p.acceptWord("LIBRARY")) return parseCreateLibrary(p, o);
  if (p.acceptWord("CONTEXT")) return parseCreateContext(p, o);
  for (const char* unit : {"PROCEDURE", "FUNCTION", "PACKAGE", "TRIGGER", "TYPE"})
    if (p.peekWord(unit)) return parseCreateStoredUnit(p, o);
  p.fail(901, "invalid CREATE command");
}

// PACKAGE BODY, TYPE BODY
std::string unitType(DdlParser& p, const std::string& kind) {
  if ((kind == "PACKAGE" || kind == "TYPE") && p.acceptWord("BODY")) return kind + " BODY";
  return kind;
}

std::unique_ptr<DdlStatement> parseAlter(DdlParser& p) {
  if (p.acceptWord("TABLE")) return parseAlterTable(p);
  if (p.acceptWord("INDEX")) return parseAlterIndex(p);
  if (p.acceptWord("CLUSTER")) return parseAlterCluster(p);
  if (p.acceptWord("USER")) return parseAlterUser(p);
  if (p.acceptWord("ROLE")) return parseAlterRole(p);
  if (p.acceptWord("PROFILE")) return parseAlterProfile(p);
  if (p.acceptWord("TABLESPACE")) return parseAlterTablespace(p);
  if (p.acceptWord("DATABASE")) return parseAlterDatabase(p);
  if (p.acceptWord("SEQUENCE")) return parseAlterSequence(p);
  for (const char* unit : {"VIEW", "PROCEDURE", "FUNCTION", "PACKAGE", "TRIGGER", "TYPE"})
    if (p.acceptWord(unit)) return parseAlterCompile(p, unitType(p, unit));
  p.fail(940, "invalid ALTER command");
}

std::unique_ptr<DdlStatement> parseDrop(DdlParser& p) {
  if (p.acceptWord("TABLE")) return parseDropTable(p);
  if (p.acceptWord("INDEX")) return parseDropIndex(p);
  if (p.acceptWord("USER")) return parseDropUser(p);
  if (p.acceptWord("ROLE")) return parseDropRole(p);
  if (p.acceptWord("PROFILE")) return parseDropProfile(p);
  if (p.acceptWord("TABLESPACE")) return parseDropTablespace(p);
  if (p.acceptWord("PUBLIC")) {
    if (p.acceptWord("SYNONYM")) return parseDropPublicSynonym(p);
    p.expectWord("DATABASE");
    p.expectWord("LINK");
    return parseDropDatabaseLink(p, true);
  }
  if (p.acceptWords("DATABASE", "LINK")) return parseDropDatabaseLink(p, false);
  if (p.acceptWord("DIRECTORY")) return parseDropDirectory(p);
  if (p.acceptWord("LIBRARY")) return parseDropLibrary(p);
  if (p.acceptWord("CONTEXT")) return parseDropContext(p);
  if (p.acceptWord("CLUSTER")) return parseDropCluster(p);
  if (p.acceptWords("MATERIALIZED", "VIEW")) return parseDropMaterializedView(p);
  for (const char* kind : {"VIEW", "SEQUENCE", "SYNONYM", "PROCEDURE", "FUNCTION", "PACKAGE", "TRIGGER", "TYPE"})
    if (p.acceptWord(kind)) return parseDropObject(p, unitType(p, kind));
  // Kinds that have no DROP statement in Oracle.
  p.fail(950, "invalid DROP option");
}

// The executor behind each kind.
template <typename T>
void run(Context& c, const DdlStatement& s) {
  execute(c, as<T>(s));
}

}  // namespace

std::unique_ptr<DdlStatement> parseStatement(DdlParser& p) {
  if (p.acceptWord("CREATE")) return parseCreate(p);
  if (p.acceptWord("ALTER")) return parseAlter(p);
  if (p.acceptWord("DROP")) return parseDrop(p);
  if (p.acceptWord("GRANT")) return parseGrant(p);
  if (p.acceptWord("REVOKE")) return parseRevoke(p);
  if (p.acceptWord("COMMENT")) return parseComment(p);
  if (p.acceptWord("RENAME")) return parseRename(p);
  if (p.acceptWord("TRUNCATE")) return parseTruncate(p);
  if (p.acceptWord("FLASHBACK")) return parseFlashback(p);
  if (p.acceptWord("PURGE")) return parsePurge(p);
  p.fail(900, "invalid SQL statement");
}

void execute(Context& c, const DdlStatement& s) {
  using K = DdlKind;
  switch (s.kind) {
    case K::CreateTable: return run<CreateTable>(c, s);
    case K::AlterTable: return run<AlterTable>(c, s);
    case K::DropTable: return run<DropTable>(c, s);
    case K::TruncateTable: return run<TruncateTable>(c, s);
    case K::CreateIndex: return run<CreateIndex>(c, s);
    case K::AlterIndex: return run<AlterIndex>(c, s);
    case K::DropIndex: return run<DropIndex>(c, s);
    case K::CreateCluster: return run<CreateCluster>(c, s);
    case K::AlterCluster: return run<AlterCluster>(c, s);
    case K::DropCluster: return run<DropCluster>(c, s);
    case K::CreateView: return run<CreateView>(c, s);
    case K::CreateMaterializedView: return run<CreateMaterializedView>(c, s);
    case K::DropMaterializedView: return run<DropMaterializedView>(c, s);
    case K::CreateSequence: return run<CreateSequence>(c, s);
    case K::AlterSequence: return run<AlterSequence>(c, s);
    case K::CreateSynonym: return run<CreateSynonym>(c, s);
    case K::DropPublicSynonym: return run<DropPublicSynonym>(c, s);
    case K::DropObject: return run<DropObject>(c, s);
    case K::Comment: return run<Comment>(c, s);
    case K::Rename: return run<Rename>(c, s);
    case K::CreateDirectory: return run<CreateDirectory>(c, s);
    case K::DropDirectory: return run<DropDirectory>(c, s);
    case K::CreateDatabaseLink: return run<CreateDatabaseLink>(c, s);
    case K::DropDatabaseLink: return run<DropDatabaseLink>(c, s);
    case K::CreateUser: return run<CreateUser>(c, s);
    case K::AlterUser: return run<AlterUser>(c, s);
    case K::DropUser: return run<DropUser>(c, s);
    case K::CreateRole: return run<CreateRole>(c, s);
    case K::AlterRole: return run<AlterRole>(c, s);
    case K::DropRole: return run<DropRole>(c, s);
    case K::CreateProfile: return run<CreateProfile>(c, s);
    case K::AlterProfile: return run<AlterProfile>(c, s);
    case K::DropProfile: return run<DropProfile>(c, s);
    case K::CreateTablespace: return run<CreateTablespace>(c, s);
    case K::AlterTablespace: return run<AlterTablespace>(c, s);
    case K::DropTablespace: return run<DropTablespace>(c, s);
    case K::AlterDatabase: return run<AlterDatabase>(c, s);
    case K::Grant: return run<Grant>(c, s);
    case K::Revoke: return run<Revoke>(c, s);
    case K::Flashback: return run<Flashback>(c, s);
    case K::Purge: return run<Purge>(c, s);
    case K::CreateStoredUnit: return run<CreateStoredUnit>(c, s);
    case K::AlterCompile: return run<AlterCompile>(c, s);
    case K::CreateLibrary: return run<CreateLibrary>(c, s);
    case K::DropLibrary: return run<DropLibrary>(c, s);
    case K::CreateContext: return run<CreateContext>(c, s);
    case K::DropContext: return run<DropContext>(c, s);
  }
}

void registerExecutors() {
  auto ddl = [](ServerSession& s, sql::TokenizedText statement, std::vector<Param>&) -> int64_t {
    const SessionContext& ctx = s.context();
    DdlParser p(std::move(statement), ctx.currentSchema.empty() ? ctx.user : ctx.currentSchema);
    std::unique_ptr<DdlStatement> st = parseStatement(p);
    Context c(s);
    execute(c, *st);
    return 0;
  };
  for (const sql::DdlKeyword& k : sql::kDdlKeywords)
    if (k.tree) registerDdlExecutor(k.word, ddl);
  registerSetRole();
  registerDdlExecutor("ANALYZE", analyzeStatement);
  // Accepted and recorded nowhere: auditing has no effect here.
  for (const char* kw : {"AUDIT", "NOAUDIT"})
    registerDdlExecutor(kw, [](ServerSession&, sql::TokenizedText, std::vector<Param>&) -> int64_t { return 0; });
}

}  // namespace tarvik::server::ddl
