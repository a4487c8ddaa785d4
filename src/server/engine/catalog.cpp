/*
 * Keeps the engine's data dictionary in SQLite tables and turns parsed column types into the
 * records stored there. A new object first gets its row in SYS.OBJ$ through createObject, which
 * draws the id; columns, synonym targets and sequence settings then follow in tables keyed by that
 * id, and a table or view is also made in SQLite under its store name. createCoreTables has to run
 * on a new database before the other methods can work, while upgradeCoreTables brings an existing
 * one up to the same layout. The methods share one connection, and apart from upgradeCoreTables
 * they begin no transaction here, so a caller that needs several steps to stand or fall together
 * must provide one.
 */
#include "server/engine/catalog.h"

#include <cctype>
#include <string_view>

#include "server/engine/schema_additions.h"
#include "server/engine/session_registry.h"
#include "server/engine/shared_locks.h"
#include "server/engine/sha256.h"
#include "server/engine/sqlite_util.h"
#include "server/session/log_groups.h"
#include "server/values/utf8.h"

namespace tarvik::server {

namespace {

// Names such as "SYS.OBJ$" are single quoted identifiers with a dot inside, not a table in a
// schema called SYS. SYS.I_OBJ2 wraps SUBNAME in ifnull because SQLite counts NULLs in a unique
// index as different, which would let two objects without a subname share owner, name and
// namespace. The statements carry no IF NOT EXISTS, so the script fits only a database without
// these tables. A change here needs a matching step in upgradeCoreTables for databases already in
// use.
const char* kCoreTables = R"SQL(
CREATE TABLE "SYS.PROPS$"(NAME TEXT PRIMARY KEY, VALUE$ TEXT, COMMENT$ TEXT);
CREATE TABLE "SYS.USER$"(
  "USER#" INTEGER PRIMARY KEY, NAME TEXT NOT NULL UNIQUE, "TYPE#" INTEGER NOT NULL DEFAULT 1,
  PASSWORD TEXT, DEFAULT_TABLESPACE TEXT, TEMPORARY_TABLESPACE TEXT, PROFILE TEXT DEFAULT 'DEFAULT',
  ACCOUNT_STATUS TEXT DEFAULT 'OPEN', LOCK_DATE TEXT, EXPIRY_DATE TEXT, CTIME TEXT, PTIME TEXT,
  EXTERNAL_NAME TEXT);
CREATE TABLE "SYS.OBJ$"(
  "OBJ#" INTEGER PRIMARY KEY, "OWNER#" INTEGER NOT NULL, NAME TEXT NOT NULL, SUBNAME TEXT,
  NAMESPACE INTEGER NOT NULL, TYPE TEXT NOT NULL, STATUS TEXT NOT NULL DEFAULT 'VALID',
  CTIME TEXT, MTIME TEXT, STIME TEXT, STORE TEXT, TEMPORARY TEXT DEFAULT 'N', GENERATED TEXT DEFAULT 'N');
CREATE UNIQUE INDEX "SYS.I_OBJ2" ON "SYS.OBJ$"("OWNER#", NAME, NAMESPACE, ifnull(SUBNAME, ''));
-- An owner's objects of one type in name order from the index alone (the browser's folders).
CREATE INDEX "SYS.I_OBJ3" ON "SYS.OBJ$"("OWNER#", TYPE, NAME, SUBNAME, STATUS);
-- One object by owner and name from the index alone (a table's columns, constraints, indexes).
CREATE INDEX "SYS.I_OBJ1" ON "SYS.OBJ$"("OWNER#", NAME, SUBNAME, TYPE, STATUS);
CREATE TABLE "SYS.COL$"(
  "OBJ#" INTEGER NOT NULL, "COL#" INTEGER NOT NULL, NAME TEXT NOT NULL, TYPE TEXT NOT NULL,
  LENGTH INTEGER, "PRECISION#" INTEGER, SCALE INTEGER, NULLABLE TEXT DEFAULT 'Y', DEFAULT$ TEXT,
  CHAR_LENGTH INTEGER, CHAR_USED TEXT, TYPE_OWNER TEXT, PRIMARY KEY("OBJ#", "COL#"));
CREATE TABLE "SYS.SYN$"("OBJ#" INTEGER PRIMARY KEY, OWNER TEXT, NAME TEXT NOT NULL, NODE TEXT);
CREATE TABLE "SYS.SEQ$"(
  "OBJ#" INTEGER PRIMARY KEY, INCREMENT$ INTEGER NOT NULL DEFAULT 1, MINVALUE TEXT, MAXVALUE TEXT,
  "CYCLE#" INTEGER DEFAULT 0, ORDER$ INTEGER DEFAULT 0, CACHE INTEGER DEFAULT 20, HIGHWATER INTEGER NOT NULL);
CREATE TABLE "SYS.LOGSEQ$"(
  "SEQUENCE#" INTEGER PRIMARY KEY, "GROUP#" INTEGER NOT NULL, "FIRST_CHANGE#" INTEGER NOT NULL,
  FIRST_TIME TEXT NOT NULL, "NEXT_CHANGE#" INTEGER, NEXT_TIME TEXT, BYTES INTEGER NOT NULL DEFAULT 0,
  ARCHIVED INTEGER NOT NULL DEFAULT 0);
INSERT INTO "SYS.LOGSEQ$"("SEQUENCE#", "GROUP#", "FIRST_CHANGE#", FIRST_TIME)
  VALUES(1, 1, 600001, datetime('now', 'localtime'));
-- Transactions whose changes go into the log over several write transactions (change_log.h).
CREATE TABLE "SYS.REDOTX$"(XSQN INTEGER PRIMARY KEY, SID INTEGER NOT NULL, "SERIAL#" INTEGER NOT NULL,
  CSCN INTEGER, ARCH INTEGER NOT NULL DEFAULT 0);
-- The row ids of a large INSERT whose chunks are committed before it ends (engine/inflight.h).
CREATE TABLE "SYS.INFLIGHT$"(
  "OBJ#" INTEGER NOT NULL, LO INTEGER NOT NULL, HI INTEGER NOT NULL, SID INTEGER NOT NULL,
  "SERIAL#" INTEGER NOT NULL, OWNER INTEGER NOT NULL, PRIMARY KEY("OBJ#", LO)) WITHOUT ROWID;
CREATE TABLE "SYS.DUAL"(DUMMY VARCHAR2(1));
INSERT INTO "SYS.DUAL" VALUES('X');
)SQL";

// Reads by position, so the indexes must follow the column order of kObjectSelect; a column added
// in the middle there shifts the ones after it here.
ObjectInfo readObject(const Stmt& s) {
  ObjectInfo o;
  o.id = s.getInt(0);
  o.ownerId = s.getInt(1);
  o.owner = s.getText(2);
  o.name = s.getText(3);
  o.subname = s.getText(4);
  o.type = s.getText(5);
  o.status = s.getText(6);
  o.store = s.getText(7);
  o.nameSpace = static_cast<int>(s.getInt(8));
  o.temporary = s.getText(9) == "Y";
  return o;
}

// A table handed out is one the connection's SQLite schema holds, also when
// another connection made it since the schema was read.
void knowStore(sqlite3* db, const ObjectInfo& o) {
  // Only tables are checked; an object of another type passes through without touching the schema.
  if (o.type == "TABLE") ensureSchemaKnows(db, o.store);
}

// Callers append their own WHERE, hence the blank at the end. The inner join means that an object
// whose owner has no row in SYS.USER$ is not found at all.
const char* kObjectSelect =
    "SELECT o.\"OBJ#\", o.\"OWNER#\", u.NAME, o.NAME, o.SUBNAME, o.TYPE, o.STATUS, o.STORE, o.NAMESPACE, o.TEMPORARY "
    "FROM \"SYS.OBJ$\" o JOIN \"SYS.USER$\" u ON u.\"USER#\" = o.\"OWNER#\" ";

}  // namespace

// Two objects of one owner may share a name if their namespaces differ: PACKAGE falls through to 1
// and PACKAGE BODY gives 2, so both can exist, while a TABLE and a VIEW both give 1 and collide. A
// type not listed gets 1 and so competes with tables. The numbers are stored in SYS.OBJ$, so
// changing one here would hide objects already stored from findObject.
int objectNamespace(const std::string& t) {
  if (t == "PACKAGE BODY" || t == "TYPE BODY") return 2;
  if (t == "TRIGGER") return 3;
  if (t == "INDEX" || t == "INDEX PARTITION" || t == "INDEX SUBPARTITION") return 4;
  if (t == "CLUSTER") return 5;
  if (t == "LOB" || t == "LOB PARTITION") return 8;
  if (t == "DIRECTORY") return 9;
  if (t == "CONTEXT") return 21;
  if (t == "DATABASE LINK") return 31;
  if (t == "QUEUE") return 10;
  if (t == "JOB" || t == "PROGRAM" || t == "SCHEDULE" || t == "JOB CLASS" || t == "WINDOW" || t == "WINDOW GROUP")
    return 51;
  if (t == "CONSUMER GROUP" || t == "RESOURCE PLAN") return 47;
  if (t == "JAVA SOURCE" || t == "JAVA CLASS") return 29;
  if (t == "TABLE PARTITION" || t == "TABLE SUBPARTITION") return 1;
  return 1;
}

// Expects a type name as the dictionary spells it, in upper case and with any precision inside it.
// Fixed names are matched whole; names with a precision, such as TIMESTAMP(6), match none of them
// and are recognised by their beginning further down.
OraType oraTypeOf(const std::string& dt) {
  // asked of every value a statement reads or writes: the names by length first
  const std::string_view d = dt;
  // Choosing by length leaves at most five string comparisons before a name is found or passed on.
  // A new fixed name must go under the case of its exact length, or it is never matched.
  switch (d.size()) {
    case 3:
      if (d == "RAW") return OraType::Raw;
      break;
    case 4:
      if (d == "CHAR") return OraType::Char;
      if (d == "DATE") return OraType::Date;
      if (d == "LONG") return OraType::Long;
      if (d == "CLOB") return OraType::Clob;
      if (d == "BLOB") return OraType::Blob;
      break;
    case 5:
      if (d == "NCHAR") return OraType::NChar;
      if (d == "FLOAT") return OraType::Float;
      if (d == "ROWID") return OraType::RowId;
      if (d == "NCLOB") return OraType::NClob;
      if (d == "BFILE") return OraType::BFile;
      break;
    case 6:
      if (d == "NUMBER") return OraType::Number;
      if (d == "UROWID") return OraType::RowId;
      break;
    case 7:
      if (d == "VARCHAR") return OraType::Varchar2;
      if (d == "INTEGER") return OraType::Number;
      break;
    case 8:
      if (d == "VARCHAR2") return OraType::Varchar2;
      if (d == "LONG RAW") return OraType::LongRaw;
      break;
    case 9:
      if (d == "NVARCHAR2") return OraType::NVarchar2;
      break;
    case 12:
      if (d == "BINARY_FLOAT") return OraType::BinaryFloat;
      break;
    case 13:
      if (d == "BINARY_DOUBLE") return OraType::BinaryDouble;
      break;
    default:
      break;
  }
  // rfind with position 0 can match only at the start, so this is a prefix test that does not
  // search the rest of the string.
  auto starts = [&](const char* p) { return dt.rfind(p, 0) == 0; };
  if (starts("TIMESTAMP")) {
    // LOCAL has to be tested first: TIMESTAMP(6) WITH LOCAL TIME ZONE contains TIME ZONE as well
    // and would otherwise be taken for TimestampTz.
    if (dt.find("LOCAL") != std::string::npos) return OraType::TimestampLtz;
    if (dt.find("TIME ZONE") != std::string::npos) return OraType::TimestampTz;
    return OraType::Timestamp;
  }
  if (starts("INTERVAL YEAR")) return OraType::IntervalYM;
  if (starts("INTERVAL DAY")) return OraType::IntervalDS;
  // Names of user-defined types end up here, since columnFromType stores them as they were given.
  return OraType::Object;
}

namespace {

// A negative length means that none was written, which is an error for the types that call this.
// Zero is tested apart from that because it has an error number of its own.
void needLength(const sql::TypeSpec& t, int64_t max) {
  if (t.length < 0) throw OraError(906, "missing left parenthesis");
  if (t.length == 0) throw OraError(1723, "zero-length columns are not allowed");
  if (t.length > max) throw OraError(910, "specified length too long for its datatype");
}

// VARCHAR2, CHAR and their national forms; false for other types.
bool textColumn(const sql::TypeSpec& t, ColumnInfo& c) {
  const std::string& n = t.name;
  if (n == "VARCHAR2" || n == "VARCHAR" || n == "NVARCHAR2") {
    // The limit counts characters for NVARCHAR2: 2000 of them at two bytes each reach the same
    // 4000 as VARCHAR2.
    needLength(t, n == "NVARCHAR2" ? 2000 : 4000);
    c.dataType = n == "VARCHAR" ? "VARCHAR2" : n;
    c.charLength = t.length;
    c.charUsed = t.charSemantics || n == "NVARCHAR2";
    // NVARCHAR2(10) gives charLength 10 and length 20. VARCHAR2(10 CHAR) keeps 10 in both, with
    // charUsed telling that the 10 counts characters.
    c.length = n == "NVARCHAR2" ? t.length * 2 : t.length;
    return true;
  }
  if (n != "CHAR" && n != "NCHAR" && n != "CHARACTER") return false;
  // CHAR without a length is CHAR(1), so needLength, which refuses a missing length, cannot be
  // used here.
  int64_t len = t.length < 0 ? 1 : t.length;
  if (len == 0) throw OraError(1723, "zero-length columns are not allowed");
  if (len > 2000) throw OraError(910, "specified length too long for its datatype");
  c.dataType = n == "NCHAR" ? "NCHAR" : "CHAR";
  c.charLength = len;
  c.charUsed = t.charSemantics || n == "NCHAR";
  c.length = n == "NCHAR" ? len * 2 : len;
  return true;
}

// NUMBER and its synonyms, FLOAT, BINARY_FLOAT/DOUBLE; false for others.
bool numericColumn(const sql::TypeSpec& t, ColumnInfo& c) {
  const std::string& n = t.name;
  if (n == "NUMBER" || n == "DECIMAL" || n == "NUMERIC" || n == "DEC") {
    c.dataType = "NUMBER";
    c.length = 22;
    // A negative precision stands for none given and passes; 0 and 39 are both refused.
    if (t.precision > 38 || t.precision == 0) throw OraError(1727, "numeric precision specifier is out of range (1 to 38)");
    c.precision = t.precision;
    if (t.hasScale && (t.scale < -84 || t.scale > 127))
      throw OraError(1728, "numeric scale specifier is out of range (-84 to 127)");
    // NUMBER(10,2) gets scale 2, NUMBER(10) gets 0, and plain NUMBER gets kNoScale, which keeps it
    // apart from an integer column.
    c.scale = t.hasScale ? t.scale : t.precision >= 0 ? 0 : kNoScale;
    // The synonyms differ from NUMBER when no precision is given: plain DECIMAL becomes precision
    // 38 with scale 0, so it holds whole numbers.
    if (n != "NUMBER" && t.precision < 0) {
      c.precision = 38;
      c.scale = 0;
    }
  } else if (n == "INTEGER" || n == "INT" || n == "SMALLINT") {
    c.dataType = "NUMBER";
    c.length = 22;
    c.scale = 0;
  } else if (n == "FLOAT" || n == "REAL") {
    c.dataType = "FLOAT";
    c.length = 22;
    // The precision of FLOAT counts binary digits, which is why the defaults, 126 and 63 for REAL,
    // go beyond the 38 allowed for NUMBER.
    c.precision = t.precision > 0 ? t.precision : (n == "REAL" ? 63 : 126);
  } else if (n == "BINARY_FLOAT" || n == "BINARY_DOUBLE") {
    c.dataType = n;
    c.length = n == "BINARY_FLOAT" ? 4 : 8;
  } else {
    return false;
  }
  return true;
}

// DATE, TIMESTAMP [WITH [LOCAL] TIME ZONE], INTERVALs; false for others.
bool datetimeColumn(const sql::TypeSpec& t, ColumnInfo& c) {
  const std::string& n = t.name;
  if (n == "DATE") {
    c.dataType = "DATE";
    c.length = 7;
  } else if (n == "TIMESTAMP" || n == "TIMESTAMP WITH TIME ZONE" || n == "TIMESTAMP WITH LOCAL TIME ZONE") {
    // The fractional digits of a TIMESTAMP arrive in the length field of the type, not in its
    // precision; none given means 6.
    int fs = t.length < 0 ? 6 : t.length;
    if (fs > 9) throw OraError(30088, "datetime/interval precision is out of range");
    // The 9 is the length of the word TIMESTAMP. With three digits, TIMESTAMP WITH TIME ZONE
    // becomes TIMESTAMP(3) WITH TIME ZONE; for plain TIMESTAMP the rest is empty.
    c.dataType = "TIMESTAMP(" + std::to_string(fs) + ")" + n.substr(9);
    c.length = n == "TIMESTAMP WITH TIME ZONE" ? 13 : 11;
    c.scale = fs;
  } else if (n == "INTERVAL DAY TO SECOND") {
    // The digits of the day field come in precision and those of the seconds in scale. With
    // neither given the stored name is INTERVAL DAY(2) TO SECOND(6), which oraTypeOf recognises by
    // its first two words.
    int p = t.precision < 0 ? 2 : t.precision;
    int s = t.scale < 0 ? 6 : t.scale;
    c.dataType = "INTERVAL DAY(" + std::to_string(p) + ") TO SECOND(" + std::to_string(s) + ")";
    c.length = 11;
    c.precision = p;
    c.scale = s;
  } else if (n == "INTERVAL YEAR TO MONTH") {
    int p = t.precision < 0 ? 2 : t.precision;
    // The digits stand inside the name, so INTERVAL YEAR alone is stored as INTERVAL YEAR(2) TO
    // MONTH; oraTypeOf depends on the unchanged beginning.
    c.dataType = "INTERVAL YEAR(" + std::to_string(p) + ") TO MONTH";
    c.length = 5;
    c.precision = p;
    c.scale = 0;
  } else {
    return false;
  }
  return true;
}

// RAW, LONG, ROWIDs and LOBs; false for others.
bool otherColumn(const sql::TypeSpec& t, ColumnInfo& c) {
  const std::string& n = t.name;
  if (n == "RAW") {
    // RAW has no default length: RAW without one is refused with error 906, unlike CHAR.
    needLength(t, 2000);
    c.dataType = "RAW";
    c.length = t.length;
  } else if (n == "LONG" || n == "LONG RAW") {
    c.dataType = n;
    c.length = 0;
  } else if (n == "ROWID") {
    c.dataType = "ROWID";
    c.length = 10;
  } else if (n == "UROWID") {
    c.dataType = "UROWID";
    c.length = t.length < 0 ? 4000 : t.length;
  } else if (n == "CLOB" || n == "NCLOB" || n == "BLOB" || n == "BFILE") {
    c.dataType = n;
    c.length = n == "BFILE" ? 530 : 4000;
  } else if (n == "XMLTYPE" || n == "SYS_REFCURSOR" || n == "BOOLEAN") {
    // Raised here rather than returning false, because columnFromType takes a name that no helper
    // claims for a user-defined type and would accept these as columns.
    throw OraError(902, "invalid datatype");
  } else {
    return false;
  }
  return true;
}

}  // namespace

// Fills in only what follows from the type; name, position, nullability and default are left to
// the caller. Lengths and precisions outside their range raise an OraError from the helpers.
ColumnInfo columnFromType(const sql::TypeSpec& t) {
  ColumnInfo c;
  if (!t.userType.empty()) {
    // The last part of a qualified name is the type and the first its owner: APP.ADDR gives
    // dataType ADDR and typeOwner APP, while ADDR alone leaves typeOwner empty.
    c.dataType = t.userType.back();
    if (t.userType.size() > 1) c.typeOwner = t.userType.front();
    c.length = 1;
    return c;
  }
  // The helpers can share one record because a helper that returns false has not written to it.
  // The first that returns true ends the chain.
  if (textColumn(t, c) || numericColumn(t, c) || datetimeColumn(t, c) || otherColumn(t, c)) return c;
  // a user-defined type named without owner
  c.dataType = t.name;
  c.length = 1;
  return c;
}

// Turns the dictionary's record into the description of a result column. The marks for an absent
// value, a negative precision and kNoScale, must not get out, so they become 0 or leave the field
// as ColumnDesc set it.
ColumnDesc ColumnInfo::describe() const {
  ColumnDesc d;
  d.name = name;
  d.type = oraTypeOf(dataType);
  d.typeName = dataType;
  d.nullable = nullable;
  switch (d.type) {
    case OraType::Varchar2:
    case OraType::NVarchar2:
    case OraType::Char:
    case OraType::NChar:
      // Text is described by its declared length, so NVARCHAR2(10) reports 10 and not its 20
      // bytes. The byte length serves only when no character length was recorded.
      d.size = charLength > 0 ? charLength : length;
      break;
    case OraType::Number:
    case OraType::Float:
      d.size = 22;
      d.precision = precision < 0 ? 0 : precision;
      d.scale = scale == kNoScale ? 0 : scale;
      // Both NUMBER and NUMBER(10,0) report scale 0; this flag is what tells them apart.
      d.hasScale = scale != kNoScale;
      break;
    default:
      d.size = length;
      if (precision >= 0) d.precision = precision;
      if (scale != kNoScale) d.scale = scale;
      break;
  }
  return d;
}

// The word returned matters through SQLite's affinity rules: NUMBER gives numeric affinity, FLOAT
// gives real, TEXT gives text, and BLOB leaves values as they are bound. Another word could make
// SQLite convert values on their way into the table.
std::string ColumnInfo::sqliteDecl() const {
  switch (oraTypeOf(dataType)) {
    case OraType::Number:
      return scale == 0 ? "NUMBER" : "NUMBER";
    case OraType::Float:
    case OraType::BinaryFloat:
    case OraType::BinaryDouble:
      return "FLOAT";
    case OraType::Raw:
    case OraType::LongRaw:
    case OraType::Blob:
      return "BLOB";
    // Dates, timestamps, intervals and row ids are declared as text, so SQLite orders and compares
    // them character by character, not as numbers.
    case OraType::Date:
    case OraType::Timestamp:
    case OraType::TimestampTz:
    case OraType::TimestampLtz:
    case OraType::IntervalDS:
    case OraType::IntervalYM:
    case OraType::RowId:
      return "TEXT";
    default:
      return "TEXT";
  }
}

// Both parts are put in upper case first, so the case of a password makes no difference. The
// user's name is part of the input: two users with the same password get different values, and a
// value stops matching if the name changes. Of the 64 hex digits of SHA-256 the first 32 are kept,
// in upper case.
std::string passwordHash(const std::string& user, const std::string& password) {
  return values::asciiUpperText(sha256Hex(values::asciiUpperText(user) + ":" + values::asciiUpperText(password)).substr(0, 32));
}

// The order matters: the script makes the tables that the Catalog methods below write to, and an
// owner must be there before its objects, since createObject refuses an unknown one.
void Catalog::createCoreTables(sqlite3* db, const std::string& dbName) {
  execSql(db, kCoreTables);
  // The argument is false because a new database has no earlier SYS.REDO$ table; upgradeCoreTables
  // passes what it finds.
  for (const auto& sql : logTablesMade(false)) execSql(db, sql);
  // the session registry reads as tables of the core catalog
  registerRegistryTables(db);
  Catalog c(db);
  c.setProperty("DB_NAME", dbName);
  // nextNumber adds one to a value that is already there, so the first object made here, DUAL,
  // gets id 101.
  c.setProperty("NEXT_OBJ#", "100");
  c.setProperty("NEXT_USER#", "0");
  c.setProperty("DB_CREATED", nowText());
  markStoredNamesSpelt(db);
  // createUser numbers users from 0 in the order they are made, so SYS gets 0, PUBLIC 1 and SYSTEM
  // 2. Moving these calls would change the ids.
  int64_t sys = c.createUser("SYS", "CHANGE_ON_INSTALL");
  (void)sys;
  c.createUser("PUBLIC", "", true);
  // The script has already made and filled the SQLite table SYS.DUAL, so this adds only its
  // dictionary entry; createTable would try to create the table again.
  int64_t dual = c.createObject("SYS", "DUAL", "TABLE", "SYS.DUAL");
  ColumnInfo dummy;
  dummy.name = "DUMMY";
  dummy.position = 1;
  dummy.dataType = "VARCHAR2";
  dummy.length = 1;
  dummy.charLength = 1;
  c.setColumns(dual, {dummy});
  c.createSynonym("PUBLIC", "DUAL", SynonymInfo{"SYS", "DUAL", ""});
  c.createUser("SYSTEM", "MANAGER");
}

namespace {
// Whether the main database has the table (or its column), from the loaded
// schema, without a scan of sqlite_master.
bool mainHas(sqlite3* db, const char* table, const char* column = nullptr) {
  // With no column given, SQLite only checks that the table exists. Any result other than
  // SQLITE_OK counts as absent.
  return sqlite3_table_column_metadata(db, "main", table, column, nullptr, nullptr, nullptr, nullptr, nullptr) ==
         SQLITE_OK;
}
}  // namespace

// Looks at the database first and collects the statements it lacks, then runs them in one write
// transaction, so a failure leaves no half-upgraded layout. A database that is up to date is only
// read. The tests see the schema as it was before any change, and the statements run in the order
// they were added, so a later one may build on an earlier one.
void Catalog::upgradeCoreTables(sqlite3* db) {
  std::vector<std::string> changes;
  // Tables that are virtual now; looked up in the loaded schema, as a scan
  // of sqlite_master reads every page of a large schema again.
  for (const char* table : {"SYS.SESSION$", "SYS.SQLAREA$", "SYS.LOCK$", "SYS.KEYLOCK$", "SYS.ROWHWM$"})
    if (mainHas(db, table)) changes.push_back(std::string("DROP TABLE \"") + table + '"');
  // Indexes that keep a lookup of one object constant in the schema's
  // size, for databases made before them (the dictionary's own are made
  // with its tables, so a database without the table needs none).
  struct Index {
    // An index is made only when this table exists.
    const char* table;
    // Must be the same name as in the statement below, or the index would be taken for missing on
    // every run.
    const char* name;
    const char* sql;
  };
  static const Index kIndexes[] = {
      {"SYS.OBJ$", "SYS.I_OBJ1",
       "CREATE INDEX IF NOT EXISTS \"SYS.I_OBJ1\" ON \"SYS.OBJ$\"(\"OWNER#\", NAME, SUBNAME, TYPE, STATUS)"},
      {"dd_constraint", "dd_constraint_ix",
       "CREATE INDEX IF NOT EXISTS dd_constraint_ix ON dd_constraint (index_owner, index_name)"},
      {"dd_constraint", "dd_constraint_ref",
       "CREATE INDEX IF NOT EXISTS dd_constraint_ref ON dd_constraint (r_owner, r_constraint_name)"},
      {"dd_recyclebin", "dd_recyclebin_name",
       "CREATE INDEX IF NOT EXISTS dd_recyclebin_name ON dd_recyclebin (owner, object_name)"},
      {"dd_recyclebin", "dd_recyclebin_base",
       "CREATE INDEX IF NOT EXISTS dd_recyclebin_base ON dd_recyclebin (base_object)"},
      {"dd_table", "dd_table_kind", kTableKindIndex},
  };
  // the change log, for databases made before it
  if (!mainHas(db, "SYS.LOGSEQ$")) {
    // Made without BYTES and ARCHIVED on purpose: the test for BYTES further down also fails for a
    // table that is not there yet and adds both columns in the same run. Declaring them here as
    // well would make that ALTER fail on a duplicate column.
    changes.push_back("CREATE TABLE \"SYS.LOGSEQ$\"(\"SEQUENCE#\" INTEGER PRIMARY KEY, "
                      "\"GROUP#\" INTEGER NOT NULL, \"FIRST_CHANGE#\" INTEGER NOT NULL, FIRST_TIME TEXT NOT NULL, "
                      "\"NEXT_CHANGE#\" INTEGER, NEXT_TIME TEXT)");
    // The six values match the six columns above by position, which works because this runs before
    // the two columns are added. The NULLs leave the end of the first sequence open.
    changes.push_back("INSERT INTO \"SYS.LOGSEQ$\" VALUES(1, 1, 600001, datetime('now', 'localtime'), NULL, NULL)");
  }
  // each online group's changes in a table of its own, for databases made
  // before them: the online sequences' changes move into their groups'
  if (!mainHas(db, "SYS.REDO1$")) {
    // Whether the older table is there decides what logTablesMade returns. The IMAGE test is the
    // other branch, so it concerns only a database that already had SYS.REDO1$.
    const bool old = mainHas(db, "SYS.REDO$");
    for (auto& sql : logTablesMade(old)) changes.push_back(std::move(sql));
  } else if (!mainHas(db, "SYS.REDO1$", "IMAGE")) {
    // the groups' changes as images, for databases made before them
    for (auto& sql : logImagesAdded()) changes.push_back(std::move(sql));
  }
  // the online groups' sizes, archiving and the log's pending transactions, for databases made before them
  if (!mainHas(db, "SYS.LOGSEQ$", "BYTES")) {
    // SQLite adds a NOT NULL column to an existing table only with a default that is not NULL; the
    // rows already there read as 0.
    changes.push_back("ALTER TABLE \"SYS.LOGSEQ$\" ADD COLUMN BYTES INTEGER NOT NULL DEFAULT 0");
    changes.push_back("ALTER TABLE \"SYS.LOGSEQ$\" ADD COLUMN ARCHIVED INTEGER NOT NULL DEFAULT 0");
  }
  if (!mainHas(db, "SYS.REDOTX$"))
    changes.push_back("CREATE TABLE \"SYS.REDOTX$\"(XSQN INTEGER PRIMARY KEY, SID INTEGER NOT NULL, "
                      "\"SERIAL#\" INTEGER NOT NULL, CSCN INTEGER, ARCH INTEGER NOT NULL DEFAULT 0)");
  // the ranges of chunked writes, for databases made before them
  if (!mainHas(db, "SYS.INFLIGHT$"))
    changes.push_back("CREATE TABLE \"SYS.INFLIGHT$\"(\"OBJ#\" INTEGER NOT NULL, LO INTEGER NOT NULL, "
                      "HI INTEGER NOT NULL, SID INTEGER NOT NULL, \"SERIAL#\" INTEGER NOT NULL, "
                      "OWNER INTEGER NOT NULL, PRIMARY KEY(\"OBJ#\", LO)) WITHOUT ROWID");
  // the data files left on disk, for databases made before them: each file
  // the database holds is on disk
  if (!mainHas(db, "dd_os_file")) {
    changes.push_back("CREATE TABLE dd_os_file (file_name TEXT PRIMARY KEY, bytes INTEGER NOT NULL)");
    changes.push_back("INSERT INTO dd_os_file (file_name, bytes) SELECT file_name, bytes FROM dd_data_file");
  }
  for (const Index& ix : kIndexes) {
    // lookups in the loaded schema, not scans of sqlite_master
    if (!mainHas(db, ix.table)) continue;
    Stmt s(db, "SELECT 1 FROM pragma_index_info(?1)");
    s.bind(1, ix.name);
    if (!s.step()) changes.push_back(ix.sql);
  }
  if (changes.empty()) return;
  // Begun only after the check for an empty list, so opening a current database does not compete
  // for the write lock.
  WriteTxn txn(db);
  for (const auto& sql : changes) execSql(db, sql);
  txn.commit();
}

// The name is compared exactly, so callers pass it in the spelling it is stored in. Roles share
// this table and are found as well; isRole tells them apart.
std::optional<UserInfo> Catalog::findUser(const std::string& name) const {
  Stmt s(db_, "SELECT \"USER#\", NAME, \"TYPE#\", PASSWORD, ACCOUNT_STATUS, DEFAULT_TABLESPACE, TEMPORARY_TABLESPACE, "
              "PROFILE FROM \"SYS.USER$\" WHERE NAME = ?");
  s.bind(1, name);
  if (!s.step()) return std::nullopt;
  UserInfo u;
  u.id = s.getInt(0);
  u.name = s.getText(1);
  u.isRole = s.getInt(2) == 0;
  u.passwordHash = s.getText(3);
  u.accountStatus = s.getText(4);
  u.defaultTablespace = s.getText(5);
  u.temporaryTablespace = s.getText(6);
  u.profile = s.getText(7);
  return u;
}

// Looks up only the name and leaves the rest to findUser, so the mapping of columns to fields
// stays in one place.
std::optional<UserInfo> Catalog::findUserById(int64_t id) const {
  Stmt s(db_, "SELECT NAME FROM \"SYS.USER$\" WHERE \"USER#\" = ?");
  s.bind(1, id);
  if (!s.step()) return std::nullopt;
  return findUser(s.getText(0));
}

// Users and roles share one set of names, so a role cannot take a user's name; only the error
// number and wording depend on what is being made. The id is one above the highest in use, or 0 in
// an empty table, so the number of a removed last user would be given out again.
int64_t Catalog::createUser(const std::string& name, const std::string& password, bool isRole) {
  if (findUser(name)) throw OraError(isRole ? 1921 : 1920, (isRole ? "role name '" : "user name '") + name +
                                                            "' conflicts with another user or role name");
  Stmt m(db_, "SELECT ifnull(max(\"USER#\") + 1, 0) FROM \"SYS.USER$\"");
  m.step();
  int64_t id = m.getInt(0);
  Stmt s(db_, "INSERT INTO \"SYS.USER$\"(\"USER#\", NAME, \"TYPE#\", PASSWORD, CTIME, PTIME, DEFAULT_TABLESPACE, "
              "TEMPORARY_TABLESPACE) VALUES(?, ?, ?, ?, ?, ?, 'SYSTEM', 'SYSTEM')");
  s.bind(1, id).bind(2, name).bind(3, int64_t(isRole ? 0 : 1));
  // A role or a user without a password gets NULL, not the hash of an empty text.
  if (isRole || password.empty()) s.bindNull(4);
  else s.bind(4, passwordHash(name, password));
  s.bind(5, nowText()).bind(6, nowText());
  s.run();
  return id;
}

// An unknown name changes no row and raises no error here, so a caller that must report it has to
// look the user up first.
void Catalog::setPassword(const std::string& name, const std::string& password) {
  Stmt s(db_, "UPDATE \"SYS.USER$\" SET PASSWORD = ?, PTIME = ? WHERE NAME = ?");
  s.bind(1, passwordHash(name, password)).bind(2, nowText()).bind(3, name);
  s.run();
}

// Finds whole objects only: partitions carry a subname and are left out. The unique index
// SYS.I_OBJ2 allows at most one such row. Synonyms are not followed; one comes back as an object
// of its own.
std::optional<ObjectInfo> Catalog::findObject(const std::string& owner, const std::string& name, int ns) const {
  Stmt s(db_, std::string(kObjectSelect) +
                  "WHERE u.NAME = ? AND o.NAME = ? AND o.NAMESPACE = ? AND o.SUBNAME IS NULL");
  s.bind(1, owner).bind(2, name).bind(3, int64_t(ns));
  if (!s.step()) return std::nullopt;
  ObjectInfo o = readObject(s);
  // Ends the read before knowStore, which may have to refresh the schema on the same connection.
  s.reset();
  knowStore(db_, o);
  return o;
}

std::optional<ObjectInfo> Catalog::findObjectById(int64_t id) const {
  Stmt s(db_, std::string(kObjectSelect) + "WHERE o.\"OBJ#\" = ?");
  s.bind(1, id);
  if (!s.step()) return std::nullopt;
  ObjectInfo o = readObject(s);
  s.reset();
  knowStore(db_, o);
  return o;
}

// Returns everything under the name, across namespaces and with partitions, in order of id; an
// empty list means that nothing has it.
std::vector<ObjectInfo> Catalog::findObjects(const std::string& owner, const std::string& name) const {
  Stmt s(db_, std::string(kObjectSelect) + "WHERE u.NAME = ? AND o.NAME = ? ORDER BY o.\"OBJ#\"");
  s.bind(1, owner).bind(2, name);
  std::vector<ObjectInfo> r;
  while (s.step()) r.push_back(readObject(s));
  // The rows are all collected and the statement reset before knowStore runs, so the schema is not
  // refreshed in the middle of the read.
  s.reset();
  for (const auto& o : r) knowStore(db_, o);
  return r;
}

// The 100 counts only when the property is missing; createCoreTables sets it, so ids normally go
// on from the stored number.
int64_t Catalog::nextObjectId() { return nextNumber("NEXT_OBJ#", 100); }

// Writes the row in SYS.OBJ$ and nothing else; the caller adds the columns, synonym or sequence
// under the id returned. An unknown owner raises 1918 before an id is drawn.
int64_t Catalog::createObject(const std::string& owner, const std::string& name, const std::string& type,
                              const std::string& store, const std::string& subname) {
  auto u = findUser(owner);
  if (!u) throw OraError(1918, "user '" + owner + "' does not exist");
  int ns = objectNamespace(type);
  // A partition has the name and namespace of its table, so this test would refuse each one. With
  // a subname given, SYS.I_OBJ2 alone guards against duplicates.
  if (subname.empty() && findObject(owner, name, ns))
    throw OraError(955, "name is already used by an existing object");
  int64_t id = nextObjectId();
  std::string now = nowText();
  std::string stime = now;
  // Index 10 is the character after a ten-character date, so STIME gets a colon where CTIME and
  // MTIME keep their separator. It relies on nowText returning at least eleven characters.
  stime[10] = ':';
  Stmt s(db_, "INSERT INTO \"SYS.OBJ$\"(\"OBJ#\", \"OWNER#\", NAME, SUBNAME, NAMESPACE, TYPE, STATUS, CTIME, MTIME, STIME, "
              "STORE) VALUES(?, ?, ?, ?, ?, ?, 'VALID', ?, ?, ?, ?)");
  s.bind(1, id).bind(2, u->id).bind(3, name);
  if (subname.empty()) s.bindNull(4);
  else s.bind(4, subname);
  s.bind(5, int64_t(ns)).bind(6, type).bind(7, now).bind(8, now).bind(9, stime);
  // Objects without a table or view of their own in SQLite, such as synonyms and sequences, have
  // NULL here.
  if (store.empty()) s.bindNull(10);
  else s.bind(10, store);
  s.run();
  return id;
}

// Removes the dictionary rows only; the SQLite table behind an object is dropped by dropTable
// before it calls this. Every table in the list is tried whatever the object's type, and one
// without a row for the id is left unchanged.
void Catalog::dropObject(int64_t id) {
  for (const char* t : {"SYS.OBJ$", "SYS.COL$", "SYS.SYN$", "SYS.SEQ$"}) {
    Stmt s(db_, std::string("DELETE FROM ") + quoteIdent(t) + " WHERE \"OBJ#\" = ?");
    s.bind(1, id);
    s.run();
  }
  // The shared locks are looked up by the path of the database file. SQLite can return a null
  // pointer here, which must not reach a string, so it becomes an empty one.
  const char* file = sqlite3_db_filename(db_, "main");
  if (auto locks = SharedLocks::find(file ? file : "")) locks->forgetTable(id);
}

// Leaves MTIME and STIME alone; a caller that also wants the change dated calls touch.
void Catalog::setStatus(int64_t id, const std::string& status) {
  Stmt s(db_, "UPDATE \"SYS.OBJ$\" SET STATUS = ? WHERE \"OBJ#\" = ?");
  s.bind(1, status).bind(2, id);
  s.run();
}

// Gives STIME the same form as createObject does, with a colon after the date, so that values of
// both origins compare alike.
void Catalog::touch(int64_t id) {
  std::string now = nowText();
  std::string stime = now;
  stime[10] = ':';
  Stmt s(db_, "UPDATE \"SYS.OBJ$\" SET MTIME = ?, STIME = ? WHERE \"OBJ#\" = ?");
  s.bind(1, now).bind(2, stime).bind(3, id);
  s.run();
}

// The counterpart of setColumns: a NULL precision comes back as -1 and a NULL scale as kNoScale,
// so a list read here can be written again unchanged. An unknown id gives an empty list.
std::vector<ColumnInfo> Catalog::columns(int64_t objectId) const {
  Stmt s(db_, "SELECT NAME, \"COL#\", TYPE, LENGTH, \"PRECISION#\", SCALE, NULLABLE, DEFAULT$, CHAR_LENGTH, CHAR_USED, "
              "TYPE_OWNER FROM \"SYS.COL$\" WHERE \"OBJ#\" = ? ORDER BY \"COL#\"");
  s.bind(1, objectId);
  std::vector<ColumnInfo> r;
  while (s.step()) {
    ColumnInfo c;
    c.name = s.getText(0);
    c.position = static_cast<int>(s.getInt(1));
    c.dataType = s.getText(2);
    c.length = s.getInt(3);
    c.precision = s.isNull(4) ? -1 : static_cast<int>(s.getInt(4));
    c.scale = s.isNull(5) ? kNoScale : static_cast<int>(s.getInt(5));
    c.nullable = s.getText(6) != "N";
    c.defaultText = s.getText(7);
    c.charLength = s.getInt(8);
    // Both B and NULL read as false, so a column without a character length looks like one
    // measured in bytes.
    c.charUsed = s.getText(9) == "C";
    c.typeOwner = s.getText(10);
    r.push_back(std::move(c));
  }
  return r;
}

// Replaces the whole list: a column missing from cols is gone afterwards. The old rows must go
// first, since object id and column number form the primary key.
void Catalog::setColumns(int64_t objectId, const std::vector<ColumnInfo>& cols) {
  Stmt d(db_, "DELETE FROM \"SYS.COL$\" WHERE \"OBJ#\" = ?");
  d.bind(1, objectId);
  d.run();
  Stmt s(db_, "INSERT INTO \"SYS.COL$\"(\"OBJ#\", \"COL#\", NAME, TYPE, LENGTH, \"PRECISION#\", SCALE, NULLABLE, DEFAULT$, "
              "CHAR_LENGTH, CHAR_USED, TYPE_OWNER) VALUES(?,?,?,?,?,?,?,?,?,?,?,?)");
  int pos = 0;
  for (const auto& c : cols) {
    ++pos;
    // One prepared statement serves all columns. SQLite refuses new bindings on a statement that
    // has run until it is reset, and each parameter is bound every time, to NULL if need be, so
    // nothing carries over from the column before.
    s.reset();
    // A position above 0 is kept; otherwise the place in the list counts. Positions 0, 0 give 1,
    // 2, while 5, 0 give 5 and 2.
    s.bind(1, objectId).bind(2, int64_t(c.position > 0 ? c.position : pos)).bind(3, c.name).bind(4, c.dataType);
    s.bind(5, c.length);
    if (c.precision < 0) s.bindNull(6);
    else s.bind(6, int64_t(c.precision));
    if (c.scale == kNoScale) s.bindNull(7);
    else s.bind(7, int64_t(c.scale));
    s.bind(8, c.nullable ? "Y" : "N");
    if (c.defaultText.empty()) s.bindNull(9);
    else s.bind(9, c.defaultText);
    s.bind(10, c.charLength);
    if (c.charLength > 0) s.bind(11, c.charUsed ? "C" : "B");
    else s.bindNull(11);
    if (c.typeOwner.empty()) s.bindNull(12);
    else s.bind(12, c.typeOwner);
    s.run();
  }
}

// Makes the dictionary entry, the SQLite table and the column rows, in that order. It does not
// undo earlier steps when a later one throws, so the caller must roll back.
int64_t Catalog::createTable(const std::string& owner, const std::string& name, const std::vector<ColumnInfo>& cols,
                             bool temporary) {
  if (cols.empty()) throw OraError(904, "\"\": invalid identifier");
  std::string store = storeName(owner, name);
  // Comes before any DDL, so a name already in use raises 955 while SQLite's own tables are still
  // untouched.
  int64_t id = createObject(owner, name, "TABLE", store);
  claimSqliteName(store);
  std::string ddl = "CREATE TABLE " + quoteIdent(store) + "(";
  for (size_t i = 0; i < cols.size(); ++i) {
    for (size_t j = 0; j < i; ++j)
      if (cols[j].name == cols[i].name) throw OraError(957, "duplicate column name");
    if (i) ddl += ", ";
    ddl += quoteStore(cols[i].name) + " " + cols[i].sqliteDecl();
  }
  ddl += ")";
  execSql(db_, ddl);
  std::vector<ColumnInfo> numbered = cols;
  // Positions in the caller's list are overwritten with 1 to n, so the dictionary's order always
  // matches that of the CREATE TABLE above.
  for (size_t i = 0; i < numbered.size(); ++i) numbered[i].position = static_cast<int>(i + 1);
  setColumns(id, numbered);
  if (temporary) {
    // createObject leaves the flag at its default, N, so it is set afterwards. The SQLite table
    // itself is an ordinary one; only the dictionary marks it as temporary.
    Stmt s(db_, "UPDATE \"SYS.OBJ$\" SET TEMPORARY = 'Y' WHERE \"OBJ#\" = ?");
    s.bind(1, id);
    s.run();
  }
  return id;
}

// The store name is known only from the dictionary row, so the object is read first and its row
// removed last. An entry without a store loses only its rows.
void Catalog::dropTable(int64_t objectId) {
  auto o = findObjectById(objectId);
  if (!o) throw OraError(942, "table or view does not exist");
  if (!o->store.empty()) execSql(db_, "DROP TABLE IF EXISTS " + quoteIdent(o->store));
  dropObject(objectId);
}

// The query must already be in SQLite's dialect, as it goes into the statement unchanged. The
// columns are the caller's description of its result and are not compared with it here.
int64_t Catalog::createView(const std::string& owner, const std::string& name, const std::string& sqliteSelect,
                            const std::vector<ColumnInfo>& cols) {
  std::string store = storeName(owner, name);
  int64_t id = createObject(owner, name, "VIEW", store);
  claimSqliteName(store);
  // createObject has already refused a name the dictionary knows, so a view found here is one
  // without an entry, and it gives way to the new one.
  execSql(db_, "DROP VIEW IF EXISTS " + quoteIdent(store));
  execSql(db_, "CREATE VIEW " + quoteIdent(store) + " AS " + sqliteSelect);
  std::vector<ColumnInfo> numbered = cols;
  for (size_t i = 0; i < numbered.size(); ++i) numbered[i].position = static_cast<int>(i + 1);
  setColumns(id, numbered);
  return id;
}

std::optional<SynonymInfo> Catalog::synonym(int64_t objectId) const {
  Stmt s(db_, "SELECT OWNER, NAME, NODE FROM \"SYS.SYN$\" WHERE \"OBJ#\" = ?");
  s.bind(1, objectId);
  if (!s.step()) return std::nullopt;
  return SynonymInfo{s.getText(0), s.getText(1), s.getText(2)};
}

// The target is not looked up, so a synonym can be made before the object it names.
int64_t Catalog::createSynonym(const std::string& owner, const std::string& name, const SynonymInfo& t) {
  int64_t id = createObject(owner, name, "SYNONYM");
  Stmt s(db_, "INSERT INTO \"SYS.SYN$\"(\"OBJ#\", OWNER, NAME, NODE) VALUES(?, ?, ?, ?)");
  s.bind(1, id).bind(2, t.owner).bind(3, t.name);
  // NODE is set only for a target reached over a database link; NULL means a local one.
  if (t.link.empty()) s.bindNull(4);
  else s.bind(4, t.link);
  s.run();
  return id;
}

// The bounds are handed on as text, so they are not limited to 64 bits as increment, cache and
// lastNumber are.
std::optional<SequenceInfo> Catalog::sequence(int64_t objectId) const {
  Stmt s(db_, "SELECT INCREMENT$, MINVALUE, MAXVALUE, \"CYCLE#\", ORDER$, CACHE, HIGHWATER FROM \"SYS.SEQ$\" "
              "WHERE \"OBJ#\" = ?");
  s.bind(1, objectId);
  if (!s.step()) return std::nullopt;
  SequenceInfo q;
  q.id = objectId;
  q.increment = s.getInt(0);
  q.minValue = s.getText(1);
  q.maxValue = s.getText(2);
  q.cycle = s.getInt(3) != 0;
  q.order = s.getInt(4) != 0;
  q.cache = s.getInt(5);
  q.lastNumber = s.getInt(6);
  return q;
}

// The lastNumber given becomes the first HIGHWATER. Nothing here checks it against the bounds or
// the increment, so the caller has to pass settings that agree.
int64_t Catalog::createSequence(const std::string& owner, const std::string& name, const SequenceInfo& q) {
  int64_t id = createObject(owner, name, "SEQUENCE");
  Stmt s(db_, "INSERT INTO \"SYS.SEQ$\"(\"OBJ#\", INCREMENT$, MINVALUE, MAXVALUE, \"CYCLE#\", ORDER$, CACHE, HIGHWATER) "
              "VALUES(?,?,?,?,?,?,?,?)");
  s.bind(1, id).bind(2, q.increment).bind(3, q.minValue).bind(4, q.maxValue).bind(5, int64_t(q.cycle));
  s.bind(6, int64_t(q.order)).bind(7, q.cache).bind(8, q.lastNumber);
  s.run();
  return id;
}

// A missing property and one stored empty both come back as an empty string.
std::string Catalog::property(const std::string& name) const {
  Stmt s(db_, "SELECT VALUE$ FROM \"SYS.PROPS$\" WHERE NAME = ?");
  s.bind(1, name);
  return s.step() ? s.getText(0) : std::string();
}

// Inserts or overwrites in one statement; on an existing row COMMENT$ keeps its value.
void Catalog::setProperty(const std::string& name, const std::string& value) {
  Stmt s(db_, "INSERT INTO \"SYS.PROPS$\"(NAME, VALUE$) VALUES(?, ?) ON CONFLICT(NAME) DO UPDATE SET VALUE$ = "
              "excluded.VALUE$");
  s.bind(1, name).bind(2, value);
  s.run();
}

// Draws the next number in a single statement, so no other connection can get in between reading
// and raising it. The stored value is the last number given out: with 100 stored the call stores
// and returns 101, and with no row it stores and returns start itself.
int64_t Catalog::nextNumber(const std::string& name, int64_t start) {
  Stmt s(db_, "INSERT INTO \"SYS.PROPS$\"(NAME, VALUE$) VALUES(?, ?) ON CONFLICT(NAME) DO UPDATE SET VALUE$ = "
              "CAST(VALUE$ AS INTEGER) + 1 RETURNING CAST(VALUE$ AS INTEGER)");
  s.bind(1, name).bind(2, std::to_string(start));
  s.step();
  // Has to be read while the statement stands on its returned row, before run() takes it to its
  // end.
  int64_t v = s.getInt(0);
  s.run();
  return v;
}

}  // namespace tarvik::server
