#pragma once
// Each DDL/DCL statement kind: a parse function that reads the statement
// into its tree (the parser is positioned after the kind's leading words),
// and an executor that carries the tree out atomically. One file per
// statement kind (create_table.cpp, grant.cpp, ...); dispatch.cpp reads the
// leading words and switches over the kind.

#include <memory>

#include "server/ddl/context.h"
#include "server/ddl/ddl_parser.h"
#include "server/ddl/syntax.h"

namespace tarvik::server::ddl {

// The whole statement, from its first word.
std::unique_ptr<DdlStatement> parseStatement(DdlParser& p);
void execute(Context& c, const DdlStatement& s);

std::unique_ptr<CreateTable> parseCreateTable(DdlParser& p, const CreateOptions& o);
std::unique_ptr<AlterTable> parseAlterTable(DdlParser& p);
std::unique_ptr<DropTable> parseDropTable(DdlParser& p);
std::unique_ptr<TruncateTable> parseTruncate(DdlParser& p);
std::unique_ptr<CreateIndex> parseCreateIndex(DdlParser& p, const CreateOptions& o);
std::unique_ptr<AlterIndex> parseAlterIndex(DdlParser& p);
std::unique_ptr<DropIndex> parseDropIndex(DdlParser& p);
std::unique_ptr<CreateCluster> parseCreateCluster(DdlParser& p);
std::unique_ptr<AlterCluster> parseAlterCluster(DdlParser& p);
std::unique_ptr<DropCluster> parseDropCluster(DdlParser& p);
std::unique_ptr<CreateView> parseCreateView(DdlParser& p, const CreateOptions& o);
std::unique_ptr<CreateMaterializedView> parseCreateMaterializedView(DdlParser& p, const CreateOptions& o);
std::unique_ptr<DropMaterializedView> parseDropMaterializedView(DdlParser& p);
std::unique_ptr<CreateSequence> parseCreateSequence(DdlParser& p);
std::unique_ptr<AlterSequence> parseAlterSequence(DdlParser& p);
std::unique_ptr<CreateSynonym> parseCreateSynonym(DdlParser& p, const CreateOptions& o);
std::unique_ptr<DropPublicSynonym> parseDropPublicSynonym(DdlParser& p);
std::unique_ptr<DropObject> parseDropObject(DdlParser& p, const std::string& type);
std::unique_ptr<Comment> parseComment(DdlParser& p);
std::unique_ptr<Rename> parseRename(DdlParser& p);
std::unique_ptr<CreateDirectory> parseCreateDirectory(DdlParser& p, const CreateOptions& o);
std::unique_ptr<DropDirectory> parseDropDirectory(DdlParser& p);
std::unique_ptr<CreateDatabaseLink> parseCreateDatabaseLink(DdlParser& p, const CreateOptions& o);
std::unique_ptr<DropDatabaseLink> parseDropDatabaseLink(DdlParser& p, bool isPublic);
std::unique_ptr<CreateLibrary> parseCreateLibrary(DdlParser& p, const CreateOptions& o);
std::unique_ptr<DropLibrary> parseDropLibrary(DdlParser& p);
std::unique_ptr<CreateContext> parseCreateContext(DdlParser& p, const CreateOptions& o);
std::unique_ptr<DropContext> parseDropContext(DdlParser& p);
std::unique_ptr<CreateUser> parseCreateUser(DdlParser& p);
std::unique_ptr<AlterUser> parseAlterUser(DdlParser& p);
std::unique_ptr<DropUser> parseDropUser(DdlParser& p);
std::unique_ptr<CreateRole> parseCreateRole(DdlParser& p);
std::unique_ptr<AlterRole> parseAlterRole(DdlParser& p);
std::unique_ptr<DropRole> parseDropRole(DdlParser& p);
std::unique_ptr<CreateProfile> parseCreateProfile(DdlParser& p);
std::unique_ptr<AlterProfile> parseAlterProfile(DdlParser& p);
std::unique_ptr<DropProfile> parseDropProfile(DdlParser& p);
std::unique_ptr<CreateTablespace> parseCreateTablespace(DdlParser& p, const CreateOptions& o);
std::unique_ptr<AlterTablespace> parseAlterTablespace(DdlParser& p);
std::unique_ptr<DropTablespace> parseDropTablespace(DdlParser& p);
std::unique_ptr<AlterDatabase> parseAlterDatabase(DdlParser& p);
std::unique_ptr<Grant> parseGrant(DdlParser& p);
std::unique_ptr<Revoke> parseRevoke(DdlParser& p);
std::unique_ptr<Flashback> parseFlashback(DdlParser& p);
std::unique_ptr<Purge> parsePurge(DdlParser& p);
// The parser stands on the unit's kind (PROCEDURE, PACKAGE, ...).
std::unique_ptr<CreateStoredUnit> parseCreateStoredUnit(DdlParser& p, const CreateOptions& o);
std::unique_ptr<AlterCompile> parseAlterCompile(DdlParser& p, const std::string& type);

void execute(Context& c, const CreateTable& s);
// CREATE TABLE ... AS subquery: the columns the query gives, and its rows.
void createTableAs(Context& c, const CreateTable& s);
// Columns of object and collection types (table_types.cpp): the types
// exist and every nested-table column names its storage table; the table
// depends on its types.
void checkUserTypeColumns(Context& c, const CreateTable& s);
void recordUserTypeColumns(Context& c, const CreateTable& s);
void execute(Context& c, const AlterTable& s);
void execute(Context& c, const DropTable& s);
void execute(Context& c, const TruncateTable& s);
void execute(Context& c, const CreateIndex& s);
void execute(Context& c, const AlterIndex& s);
void execute(Context& c, const DropIndex& s);
void execute(Context& c, const CreateCluster& s);
void execute(Context& c, const AlterCluster& s);
void execute(Context& c, const DropCluster& s);
void execute(Context& c, const CreateView& s);
void execute(Context& c, const CreateMaterializedView& s);
void execute(Context& c, const DropMaterializedView& s);
void execute(Context& c, const CreateSequence& s);
void execute(Context& c, const AlterSequence& s);
void execute(Context& c, const CreateSynonym& s);
void execute(Context& c, const DropPublicSynonym& s);
void execute(Context& c, const DropObject& s);
void execute(Context& c, const Comment& s);
void execute(Context& c, const Rename& s);
void execute(Context& c, const CreateDirectory& s);
void execute(Context& c, const DropDirectory& s);
void execute(Context& c, const CreateDatabaseLink& s);
void execute(Context& c, const DropDatabaseLink& s);
void execute(Context& c, const CreateLibrary& s);
void execute(Context& c, const DropLibrary& s);
void execute(Context& c, const CreateContext& s);
void execute(Context& c, const DropContext& s);
void execute(Context& c, const CreateUser& s);
void execute(Context& c, const AlterUser& s);
void execute(Context& c, const DropUser& s);
void execute(Context& c, const CreateRole& s);
void execute(Context& c, const AlterRole& s);
void execute(Context& c, const DropRole& s);
void execute(Context& c, const CreateProfile& s);
void execute(Context& c, const AlterProfile& s);
void execute(Context& c, const DropProfile& s);
void execute(Context& c, const CreateTablespace& s);
void execute(Context& c, const AlterTablespace& s);
void execute(Context& c, const DropTablespace& s);
void execute(Context& c, const AlterDatabase& s);
void execute(Context& c, const Grant& s);
void execute(Context& c, const Revoke& s);
void execute(Context& c, const Flashback& s);
void execute(Context& c, const Purge& s);
// Stored PL/SQL units: their executors live with the PL/SQL part (plsql/units.cpp).
void execute(Context& c, const CreateStoredUnit& s);
void execute(Context& c, const AlterCompile& s);

}  // namespace tarvik::server::ddl
