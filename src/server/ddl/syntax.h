#pragma once
// The syntax trees of the DDL and DCL statements, one per statement kind.
// A statement is parsed whole into its tree (ddl_parser.h) before its
// executor runs, so one that does not parse changes nothing.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "server/ddl/clauses.h"
#include "server/engine/catalog.h"
#include "server/sql/ast.h"

namespace tarvik::server::ddl {

enum class DdlKind {
  CreateTable, AlterTable, DropTable, TruncateTable,
  CreateIndex, AlterIndex, DropIndex, CreateCluster, AlterCluster, DropCluster,
  CreateView, CreateMaterializedView, DropMaterializedView,
  CreateSequence, AlterSequence, CreateSynonym, DropPublicSynonym, DropObject,
  Comment, Rename, CreateDirectory, DropDirectory, CreateDatabaseLink, DropDatabaseLink,
  CreateUser, AlterUser, DropUser, CreateRole, AlterRole, DropRole,
  CreateProfile, AlterProfile, DropProfile, CreateTablespace, AlterTablespace, DropTablespace, AlterDatabase,
  Grant, Revoke, Flashback, Purge, CreateStoredUnit, AlterCompile,
  CreateLibrary, DropLibrary, CreateContext, DropContext
};

struct DdlStatement {
  explicit DdlStatement(DdlKind k) : kind(k) {}
  virtual ~DdlStatement() = default;
  const DdlKind kind;
};

template <DdlKind K>
struct Node : DdlStatement {
  static constexpr DdlKind kKind = K;
  Node() : DdlStatement(K) {}
};

template <typename T>
const T& as(const DdlStatement& s) {
  return static_cast<const T&>(s);
}

// ---- tables ---------------------------------------------------------------

struct ExternalTable {
  std::string type, directory, parameters, rejectLimit;
  std::vector<std::pair<std::string, std::string>> locations;  // directory (empty: the default), file
};

struct CreateTable : Node<DdlKind::CreateTable> {
  CreateOptions options;
  QualifiedName table;
  std::vector<ColumnInfo> columns;
  std::vector<ConstraintDef> constraints;
  Storage storage;
  bool iot = false;
  std::optional<int64_t> pctThreshold;
  std::string including;
  bool overflow = false;
  Storage overflowStorage;
  std::optional<QualifiedName> cluster;
  std::vector<std::string> clusterColumns;
  std::optional<ExternalTable> external;
  std::optional<PartitioningDef> partitioning;
  std::optional<bool> rowMovement;  // ENABLE / DISABLE ROW MOVEMENT
  std::string duration;  // SYS$TRANSACTION / SYS$SESSION of a temporary table
  // NESTED TABLE column STORE AS storage_table
  std::vector<std::pair<std::string, std::string>> nestedTables;
  // AS subquery: the query (shared, so the tree copies), the column names
  // written before it, the query's text and the whole statement's.
  std::shared_ptr<const sql::Select> asQuery;
  std::vector<std::string> asColumns;
  std::vector<std::string> asDefaults;  // DEFAULT text of each, empty for none
  std::string asText, statement;
};

// ALTER TABLE does one thing: add, modify, rename, drop, or set attributes.
struct ColumnChange {
  std::string name;
  std::optional<sql::TypeSpec> type;
  std::optional<std::string> defaultText;
  enum class Nullity { Keep, NotNull, Null } nullity = Nullity::Keep;
  ConstraintDef notNull;  // the NOT NULL constraint's name and state
};

// ALTER TABLE ... ADD / DROP / TRUNCATE / SPLIT / MERGE / EXCHANGE / MOVE /
// RENAME PARTITION (or SUBPARTITION).
struct PartitionChange {
  enum class Kind { Add, Drop, Truncate, Split, Merge, Exchange, Move, Rename };
  Kind kind = Kind::Add;
  bool sub = false;                 // SUBPARTITION
  std::vector<std::string> names;   // the partitions it works on (MERGE: two)
  PartitionDef def;                 // ADD: the new one; MERGE: INTO; MOVE: attributes
  std::string splitBound;           // SPLIT: AT (...) or VALUES (...), as typed
  std::vector<PartitionDef> into;   // SPLIT INTO: the two new partitions
  QualifiedName exchangeTable;      // EXCHANGE ... WITH TABLE
  bool withoutValidation = false;
  bool updateGlobal = false;        // UPDATE GLOBAL INDEXES (or UPDATE INDEXES)
  bool updateLocal = false;         // UPDATE INDEXES
  std::string newName;              // RENAME ... TO
};

struct AlterTable : Node<DdlKind::AlterTable> {
  enum class Action {
    Add, ModifyConstraint, ModifyColumns, RenameColumn, RenameConstraint, RenameTable,
    DropConstraint, DropPrimaryKey, DropColumns, Attributes, Partition
  };
  QualifiedName table;
  Action action = Action::Attributes;
  std::vector<ColumnInfo> addColumns;         // Add
  std::vector<ConstraintDef> addConstraints;  // Add: out of line and inline, in order
  std::vector<ColumnChange> changes;          // ModifyColumns
  ConstraintDef state;                        // ModifyConstraint
  std::string name;                           // the constraint, or the column or constraint renamed
  std::string newName;                        // Rename*
  std::vector<std::string> dropColumns;       // DropColumns
  bool cascade = false;                       // DropConstraint, DropPrimaryKey, DropColumns
  Storage storage;                            // Attributes
  std::optional<bool> rowMovement;            // Attributes: ENABLE / DISABLE ROW MOVEMENT
  PartitionChange partition;                  // Partition
};

struct DropTable : Node<DdlKind::DropTable> {
  QualifiedName table;
  bool cascade = false;
  bool purge = false;
};

struct TruncateTable : Node<DdlKind::TruncateTable> {
  QualifiedName table;
  bool reuseStorage = false;
};

// ---- indexes and clusters ------------------------------------------------

struct CreateIndex : Node<DdlKind::CreateIndex> {
  CreateOptions options;
  QualifiedName index;
  bool onCluster = false;
  QualifiedName table;               // or the cluster
  std::vector<IndexColumn> columns;  // an expression's name is given when it is stored
  Storage storage;
  bool local = false;
  std::vector<PartitionDef> localPartitions;  // LOCAL (PARTITION ...): names and attributes, in table order
  bool reverse = false;
  std::optional<PartitioningDef> global;
};

struct AlterIndex : Node<DdlKind::AlterIndex> {
  QualifiedName index;
  std::string newName;  // RENAME TO
  bool rebuild = false;
  std::string partition;  // REBUILD PARTITION
  bool any = false;  // some attribute given
  std::optional<bool> reverse;  // REBUILD REVERSE / NOREVERSE
  Storage storage;
};

struct DropIndex : Node<DdlKind::DropIndex> {
  QualifiedName index;
};

struct CreateCluster : Node<DdlKind::CreateCluster> {
  QualifiedName cluster;
  std::vector<ColumnInfo> columns;
  Storage storage;
  std::optional<int64_t> keySize, hashKeys;
  bool single = false;
  bool isHash = false;
  std::string hashExpression;
};

struct AlterCluster : Node<DdlKind::AlterCluster> {
  QualifiedName cluster;
  Storage storage;
  std::optional<int64_t> keySize;
};

struct DropCluster : Node<DdlKind::DropCluster> {
  QualifiedName cluster;
  bool includingTables = false;
  bool cascade = false;  // CASCADE CONSTRAINTS
};

// ---- views, sequences, synonyms and other schema objects -----------------

struct CreateView : Node<DdlKind::CreateView> {
  CreateOptions options;
  QualifiedName view;
  std::vector<std::string> columns;
  sql::SelectPtr select;
  std::string text;       // the query as written
  std::string statement;  // the whole statement (the query's spans point into it)
};

// CREATE MATERIALIZED VIEW: a view whose rows are kept in a table of its
// own, filled when it is built and again at each refresh.
struct CreateMaterializedView : Node<DdlKind::CreateMaterializedView> {
  QualifiedName view;
  std::vector<std::string> columns;
  std::string buildMode = "IMMEDIATE";  // IMMEDIATE, DEFERRED
  std::string refreshMethod = "FORCE";  // COMPLETE, FAST, FORCE, NEVER
  std::string refreshMode = "DEMAND";   // DEMAND, COMMIT, NEVER
  bool rewrite = false;                 // ENABLE QUERY REWRITE
  sql::SelectPtr select;
  std::string text;       // the query as written
  std::string statement;  // the whole statement
};

struct DropMaterializedView : Node<DdlKind::DropMaterializedView> {
  QualifiedName view;
};

// The options of CREATE and ALTER SEQUENCE as written, numbers as their
// exact decimal text; an option not written is unset.
struct SequenceOptions {
  std::optional<std::string> start, increment;
  // "" stands for the NO form: NOMAXVALUE, NOMINVALUE, NOCACHE.
  std::optional<std::string> maxValue, minValue, cache;
  std::optional<bool> cycle, order;
};

struct CreateSequence : Node<DdlKind::CreateSequence> {
  QualifiedName sequence;
  SequenceOptions options;
};

struct AlterSequence : Node<DdlKind::AlterSequence> {
  QualifiedName sequence;
  SequenceOptions options;
};

struct CreateSynonym : Node<DdlKind::CreateSynonym> {
  CreateOptions options;
  QualifiedName synonym;
  SynonymInfo target;
};

struct DropPublicSynonym : Node<DdlKind::DropPublicSynonym> {
  std::string name;
};

// DROP VIEW, SEQUENCE, SYNONYM and the stored units.
struct DropObject : Node<DdlKind::DropObject> {
  std::string type;
  QualifiedName object;
};

struct Comment : Node<DdlKind::Comment> {
  std::string owner, table, column;  // column empty for a table comment
  bool onColumn = false;
  bool onMaterializedView = false;  // COMMENT ON MATERIALIZED VIEW
  std::string text;
};

struct Rename : Node<DdlKind::Rename> {
  std::string from, to;
};

struct CreateDirectory : Node<DdlKind::CreateDirectory> {
  bool orReplace = false;
  std::string name, path;
};

struct DropDirectory : Node<DdlKind::DropDirectory> {
  std::string name;
};

struct CreateDatabaseLink : Node<DdlKind::CreateDatabaseLink> {
  bool isPublic = false;
  bool shared = false;
  std::string name, user, password, host;
  std::string authUser, authPassword;  // AUTHENTICATED BY of a shared link
};

struct CreateLibrary : Node<DdlKind::CreateLibrary> {
  bool orReplace = false;
  QualifiedName name;
  std::string file;
};

struct DropLibrary : Node<DdlKind::DropLibrary> {
  QualifiedName name;
};

struct CreateContext : Node<DdlKind::CreateContext> {
  bool orReplace = false;
  std::string name;
  QualifiedName package;
  std::string type = "ACCESSED LOCALLY";
};

struct DropContext : Node<DdlKind::DropContext> {
  std::string name;
};

struct DropDatabaseLink : Node<DdlKind::DropDatabaseLink> {
  bool isPublic = false;
  std::string name;
};

// ---- users, roles, profiles, tablespaces ---------------------------------

// The user attributes CREATE USER and ALTER USER share.
struct UserClauses {
  std::optional<std::string> password, defaultTs, tempTs, profile;
  bool expire = false;
  std::optional<bool> lock;
  std::vector<std::pair<std::string, int64_t>> quotas;   // tablespace, bytes (-1 unlimited)
  std::optional<std::vector<std::string>> defaultRoles;  // empty: NONE
  bool defaultAll = false;
  std::vector<std::string> defaultExcept;
};

struct CreateUser : Node<DdlKind::CreateUser> {
  std::string name;
  UserClauses clauses;
};

struct AlterUser : Node<DdlKind::AlterUser> {
  std::string name;
  UserClauses clauses;
};

struct DropUser : Node<DdlKind::DropUser> {
  std::string name;
  bool cascade = false;
};

struct CreateRole : Node<DdlKind::CreateRole> {
  std::string name;
  std::string passwordRequired = "NO";  // NO, YES, EXTERNAL, GLOBAL
  std::string password;
};

struct AlterRole : Node<DdlKind::AlterRole> {
  std::string name;
  std::string passwordRequired = "NO";
  std::string password;
};

struct DropRole : Node<DdlKind::DropRole> {
  std::string name;
};

using ProfileLimits = std::vector<std::pair<std::string, std::string>>;  // resource, limit

struct CreateProfile : Node<DdlKind::CreateProfile> {
  std::string name;
  ProfileLimits limits;
};

struct AlterProfile : Node<DdlKind::AlterProfile> {
  std::string name;
  ProfileLimits limits;
};

struct DropProfile : Node<DdlKind::DropProfile> {
  std::string name;
  bool cascade = false;
};

struct FileSpec {
  std::string name;
  int64_t bytes = 104857600;
  bool autoextend = false;
  int64_t next = 0;
  int64_t maxBytes = 0;
  bool reuse = false;  // REUSE: a file left on disk may be taken over
};

// One attribute of a tablespace: a column of its dictionary row and the
// value (none: NULL).
struct TablespaceSetting {
  std::string column;
  std::optional<std::string> value;
};

struct CreateTablespace : Node<DdlKind::CreateTablespace> {
  std::string kind;  // "", TEMPORARY, UNDO
  bool bigfile = false;
  bool tempfiles = false;  // TEMPFILE, not DATAFILE
  std::string name;
  std::vector<FileSpec> files;
  std::vector<TablespaceSetting> settings;
};

struct AlterTablespace : Node<DdlKind::AlterTablespace> {
  std::string name;
  std::vector<FileSpec> addFiles;
  bool tempfiles = false;  // ADD or DROP names TEMPFILE
  std::optional<std::string> dropFile;
  std::vector<TablespaceSetting> settings;
  std::optional<std::string> newName;  // RENAME TO
};

struct DropTablespace : Node<DdlKind::DropTablespace> {
  std::string name;
  bool includingContents = false;
  bool andDatafiles = false;  // INCLUDING CONTENTS AND DATAFILES: the files leave the disk too
};

// ALTER DATABASE RENAME FILE 'a' TO 'b' | DATAFILE|TEMPFILE 'f'|n RESIZE s |
// AUTOEXTEND OFF | AUTOEXTEND ON [NEXT s] [MAXSIZE s|UNLIMITED] | ONLINE |
// OFFLINE [DROP] | DROP [INCLUDING DATAFILES] | DEFAULT [TEMPORARY] TABLESPACE t
struct AlterDatabase : Node<DdlKind::AlterDatabase> {
  // RENAME, RESIZE, AUTOEXTEND, ONLINE, OFFLINE, DROP, ARCHIVELOG, NOARCHIVELOG,
  // DEFAULT TABLESPACE, DEFAULT TEMPORARY TABLESPACE (newName: the tablespace)
  std::string action;
  bool tempfile = false;
  std::string file;     // the file's name, or its number as text
  bool byNumber = false;
  std::string newName;  // RENAME, DEFAULT
  int64_t bytes = 0;    // RESIZE
  bool includingDatafiles = false;  // DROP
  bool autoextend = false;
  std::optional<int64_t> next, maxBytes;
};

// ---- privileges ----------------------------------------------------------

struct Grant : Node<DdlKind::Grant> {
  std::vector<std::string> privileges;  // privileges and roles as written
  bool onObject = false;
  bool directory = false;
  std::vector<std::string> object;  // [owner.]name
  std::vector<std::string> grantees;
  // IDENTIFIED BY: one password per grantee, which creates the users that
  // do not exist yet and sets the others' passwords
  std::vector<std::string> passwords;
  bool grantOption = false, hierarchyOption = false, adminOption = false;
};

struct Revoke : Node<DdlKind::Revoke> {
  std::vector<std::string> privileges;
  bool onObject = false;
  bool directory = false;
  std::vector<std::string> object;
  std::vector<std::string> grantees;
};

// ---- recycle bin -----------------------------------------------------------

struct Flashback : Node<DdlKind::Flashback> {
  QualifiedName table;
  std::string newName;  // RENAME TO
};

struct Purge : Node<DdlKind::Purge> {
  enum class What { RecycleBin, DbaRecycleBin, Table, Index };
  What what = What::RecycleBin;
  QualifiedName object;
};

// ---- stored PL/SQL units ---------------------------------------------------

struct CreateStoredUnit : Node<DdlKind::CreateStoredUnit> {
  CreateOptions options;
  std::string source;  // from the unit's kind to the end
};

// ALTER VIEW/PROCEDURE/FUNCTION/PACKAGE/TRIGGER/TYPE ... COMPILE, and
// ALTER TRIGGER ... ENABLE/DISABLE.
struct AlterCompile : Node<DdlKind::AlterCompile> {
  std::string type;        // as written: PACKAGE, PACKAGE BODY, ...
  std::string targetType;  // what COMPILE compiles (PACKAGE BODY for COMPILE BODY)
  QualifiedName object;
  std::optional<bool> enableTrigger;
};

}  // namespace tarvik::server::ddl
