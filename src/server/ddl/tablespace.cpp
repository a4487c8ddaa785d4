// CREATE [BIGFILE] [TEMPORARY|UNDO] TABLESPACE, ALTER TABLESPACE, DROP
// TABLESPACE [INCLUDING CONTENTS] and ALTER DATABASE on data and temp files
// and the log mode.

#include "server/ddl/space.h"
#include "server/ddl/statements.h"
#include "server/ddl/table_def.h"
#include "server/ddl/table_ops.h"
#include "server/ddl/tablespace_rules.h"
#include "server/engine/sqlite_util.h"
#include "server/session/log_groups.h"

namespace tarvik::server::ddl {

namespace {

// 'file' [SIZE s] [REUSE] [AUTOEXTEND OFF | ON [NEXT s] [MAXSIZE s|UNLIMITED]]
FileSpec fileSpec(DdlParser& p) {
  if (p.p.peek().kind != sql::TokenKind::String) p.fail(2236, "invalid file name");
  FileSpec f;
  f.name = p.p.next().text;
  for (;;) {
    if (p.acceptWord("SIZE")) f.bytes = p.size();
    else if (p.acceptWord("REUSE")) f.reuse = true;
    else if (p.acceptWord("AUTOEXTEND")) {
      if (p.acceptWord("OFF")) f.autoextend = false;
      else {
        p.expectWord("ON");
        f.autoextend = true;
        f.maxBytes = 34359721984;
        if (p.acceptWord("NEXT")) f.next = p.size();
        if (p.acceptWord("MAXSIZE")) f.maxBytes = p.acceptWord("UNLIMITED") ? 34359721984 : p.size();
      }
    } else break;
  }
  return f;
}

// Sizes a smallfile data file can have.
void checkFileSizes(const FileSpec& f, bool bigfile) {
  const int64_t blocks = f.bytes / kBlockSize;
  if (blocks <= kFileHeaderBlocks) throw OraError(3214, "File Size specified is smaller than minimum required");
  if (bigfile) return;
  if (blocks > kMaxFileBlocks + 1)
    throw OraError(1144, "File size (" + std::to_string(blocks) + " blocks) exceeds maximum of " +
                             std::to_string(kMaxFileBlocks + 1) + " blocks");
  if (f.autoextend && f.maxBytes / kBlockSize > kMaxFileBlocks + 1)
    throw OraError(3206, "maximum file size of (" + std::to_string(f.maxBytes / kBlockSize) +
                             ") blocks in AUTOEXTEND clause is out of range");
}

std::vector<FileSpec> fileSpecs(DdlParser& p) {
  std::vector<FileSpec> out;
  do {
    out.push_back(fileSpec(p));
  } while (p.p.acceptOp(","));
  return out;
}

void addFiles(Context& c, const std::string& ts, const std::vector<FileSpec>& files, bool temp, bool bigfile) {
  if (bigfile && (files.size() > 1 || (!files.empty() && exists(c, "SELECT 1 FROM dd_data_file WHERE "
                                                                   "tablespace_name = ?1", {ts}))))
    throw OraError(32771, "cannot add file to bigfile tablespace");
  for (const auto& f : files) {
    checkFileSizes(f, bigfile);
    checkNewFile(c, f);
    int64_t id = c.catalog.nextNumber("FILE_ID_SEQ", 6);
    Stmt st(c.db, "INSERT INTO dd_data_file (file_id, file_name, tablespace_name, bytes, autoextensible, maxbytes, "
                  "increment_by, temporary) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
    st.bind(1, id).bind(2, f.name).bind(3, ts).bind(4, f.bytes).bind(5, f.autoextend ? "YES" : "NO");
    st.bind(6, f.autoextend ? f.maxBytes : 0).bind(7, f.autoextend ? (f.next ? std::max<int64_t>(1, f.next / kBlockSize) : 1) : 0);
    st.bind(8, temp ? 1 : 0);
    st.run();
    fileOnDisk(c, f.name, f.bytes);
  }
}

using TablespaceSettings = std::vector<TablespaceSetting>;

void set(TablespaceSettings& out, const char* column, const std::string& value) { out.push_back({column, value}); }

// EXTENT MANAGEMENT DICTIONARY | LOCAL [UNIFORM [SIZE s] | AUTOALLOCATE]
void extentManagement(DdlParser& p, TablespaceSettings& out) {
  p.expectWord("MANAGEMENT");
  if (p.acceptWord("DICTIONARY")) {
    set(out, "extent_management", "DICTIONARY");
    set(out, "allocation_type", "USER");
    return;
  }
  p.expectWord("LOCAL");
  set(out, "extent_management", "LOCAL");
  if (p.acceptWord("UNIFORM")) {
    std::string size = std::to_string(p.acceptWord("SIZE") ? p.size() : 1048576);
    set(out, "allocation_type", "UNIFORM");
    for (const char* col : {"initial_extent", "next_extent", "min_extlen"}) set(out, col, size);
  } else if (p.acceptWord("AUTOALLOCATE")) {
    set(out, "allocation_type", "SYSTEM");
  }
}

// DEFAULT [COMPRESS | NOCOMPRESS] [STORAGE (...)]
void defaultStorage(DdlParser& p, TablespaceSettings& out) {
  Storage s;
  for (;;) {
    if (p.acceptWord("COMPRESS")) set(out, "def_tab_compression", "ENABLED");
    else if (p.acceptWord("NOCOMPRESS")) set(out, "def_tab_compression", "DISABLED");
    else if (p.peekWord("STORAGE")) p.storageClause(s);
    else break;
  }
  auto num = [&](const char* col, const std::optional<int64_t>& v) {
    if (v) set(out, col, std::to_string(*v));
  };
  num("initial_extent", s.initial);
  num("next_extent", s.next);
  num("min_extents", s.minExtents);
  num("max_extents", s.maxExtents);
  num("pct_increase", s.pctIncrease);
}

// One word and its value, or two words and theirs.
bool choice(DdlParser& p, TablespaceSettings& out, const char* column,
            std::initializer_list<std::pair<const char*, const char*>> words) {
  for (const auto& [word, value] : words)
    if (p.acceptWord(word)) return set(out, column, value), true;
  return false;
}

// Attributes CREATE and ALTER TABLESPACE share; false when none is next.
bool tablespaceAttribute(DdlParser& p, TablespaceSettings& out) {
  if (choice(p, out, "logging", {{"LOGGING", "LOGGING"}, {"NOLOGGING", "NOLOGGING"}})) return true;
  if (p.acceptWord("FORCE")) return p.expectWord("LOGGING"), set(out, "force_logging", "YES"), true;
  if (p.acceptWords("NO", "FORCE")) return p.expectWord("LOGGING"), set(out, "force_logging", "NO"), true;
  if (p.acceptWord("ONLINE")) return set(out, "status", "ONLINE"), true;
  if (p.acceptWord("OFFLINE")) {
    if (!p.acceptWord("NORMAL") && !p.acceptWord("TEMPORARY")) p.acceptWord("IMMEDIATE");
    return set(out, "status", "OFFLINE"), true;
  }
  if (p.acceptWord("READ")) {
    if (p.acceptWord("ONLY")) return set(out, "status", "READ ONLY"), true;
    p.expectWord("WRITE");
    return set(out, "status", "ONLINE"), true;
  }
  if (p.acceptWord("BLOCKSIZE")) {
    // only the database's own block size has a buffer cache
    if (int64_t size = p.size(); size != kBlockSize)
      throw OraError(29339, "tablespace block size " + std::to_string(size) + " does not match configured block sizes");
    return true;
  }
  if (p.acceptWord("MINIMUM")) return p.expectWord("EXTENT"), set(out, "min_extlen", std::to_string(p.size())), true;
  if (p.acceptWord("FLASHBACK")) {
    if (!choice(p, out, "flashback_on", {{"ON", "YES"}})) p.expectWord("OFF"), set(out, "flashback_on", "NO");
    return true;
  }
  if (p.acceptWord("RETENTION")) {
    if (!choice(p, out, "retention", {{"GUARANTEE", "GUARANTEE"}})) {
      p.expectWord("NOGUARANTEE");
      set(out, "retention", "NOGUARANTEE");
    }
    return true;
  }
  if (p.acceptWord("TABLESPACE")) {
    p.expectWord("GROUP");
    if (p.p.peek().kind != sql::TokenKind::String) set(out, "group_name", p.p.parseName());
    else if (std::string g = p.p.next().text; g.empty()) out.push_back({"group_name", std::nullopt});
    else set(out, "group_name", g);
    return true;
  }
  if (p.acceptWord("EXTENT")) return extentManagement(p, out), true;
  if (p.acceptWord("SEGMENT")) {
    p.expectWord("SPACE");
    p.expectWord("MANAGEMENT");
    if (!choice(p, out, "segment_space_management", {{"AUTO", "AUTO"}})) {
      p.expectWord("MANUAL");
      set(out, "segment_space_management", "MANUAL");
    }
    return true;
  }
  if (p.acceptWord("DEFAULT")) return defaultStorage(p, out), true;
  return false;
}

void applySettings(Context& c, const std::string& ts, const TablespaceSettings& settings) {
  for (const auto& s : settings) {
    Stmt st(c.db, "UPDATE dd_tablespace SET " + s.column + " = ?1 WHERE tablespace_name = ?2");
    if (s.value) st.bind(1, *s.value); else st.bindNull(1);
    st.bind(2, ts);
    st.run();
  }
}

void insertTablespace(Context& c, const CreateTablespace& s) {
  bool temp = s.kind == "TEMPORARY";
  Stmt st(c.db, "INSERT INTO dd_tablespace (ts_no, tablespace_name, initial_extent, min_extents, max_extents, "
                "min_extlen, contents, logging, extent_management, allocation_type, segment_space_management, "
                "retention, bigfile) VALUES (?1, ?2, ?3, 1, ?4, ?3, ?5, ?6, 'LOCAL', ?7, 'MANUAL', ?8, ?9)");
  st.bind(1, c.catalog.nextNumber("TS_SEQ", 5)).bind(2, s.name).bind(3, temp ? 1048576 : 65536);
  if (temp) st.bindNull(4); else st.bind(4, 2147483645);
  st.bind(5, temp ? "TEMPORARY" : s.kind == "UNDO" ? "UNDO" : "PERMANENT");
  st.bind(6, temp ? "NOLOGGING" : "LOGGING").bind(7, temp ? "UNIFORM" : "SYSTEM");
  st.bind(8, s.kind == "UNDO" ? "NOGUARANTEE" : "NOT APPLY").bind(9, s.bigfile ? "YES" : "NO");
  st.run();
}

}  // namespace

std::unique_ptr<CreateTablespace> parseCreateTablespace(DdlParser& p, const CreateOptions& o) {
  auto s = std::make_unique<CreateTablespace>();
  s->kind = o.tablespaceKind;
  s->bigfile = o.bigfile;
  s->name = p.p.parseName();
  if (p.acceptWord("DATAFILE")) s->files = fileSpecs(p);
  else if (p.acceptWord("TEMPFILE")) s->tempfiles = true, s->files = fileSpecs(p);
  while (tablespaceAttribute(p, s->settings)) {
  }
  p.end();
  return s;
}

const std::string* setting(const TablespaceSettings& settings, const std::string& column) {
  const std::string* v = nullptr;
  for (const auto& s : settings)
    if (s.column == column && s.value) v = &*s.value;
  return v;
}

void checkCreate(const CreateTablespace& s) {
  const std::string* management = setting(s.settings, "extent_management");
  const std::string* allocation = setting(s.settings, "allocation_type");
  // the SYSTEM tablespace is locally managed
  if (management && *management == "DICTIONARY")
    throw OraError(12913, "Cannot create dictionary managed tablespace");
  if (s.kind == "TEMPORARY") {
    if (!s.files.empty() && !s.tempfiles) throw OraError(25139, "invalid option for CREATE TEMPORARY TABLESPACE");
    if (allocation && *allocation == "SYSTEM") throw OraError(25139, "invalid option for CREATE TEMPORARY TABLESPACE");
  } else if (s.tempfiles) {
    throw OraError(2180, "invalid option for CREATE TABLESPACE");
  }
  if (s.kind == "UNDO" && allocation && *allocation == "UNIFORM")
    throw OraError(30024, "Invalid specification for CREATE UNDO TABLESPACE");
  if (s.kind != "UNDO" && setting(s.settings, "retention"))
    throw OraError(30044, "'Retention' can only specified for undo tablespace");
  if (s.kind != "TEMPORARY" && setting(s.settings, "group_name"))
    throw OraError(10917, "TABLESPACE GROUP cannot be specified");
}

void execute(Context& c, const CreateTablespace& s) {
  c.require("CREATE TABLESPACE");
  if (exists(c, "SELECT 1 FROM dd_tablespace WHERE tablespace_name = ?1", {s.name}))
    throw OraError(1543, "tablespace '" + s.name + "' already exists");
  checkCreate(s);
  if (const std::string* group = setting(s.settings, "group_name")) {
    if (*group == s.name) throw OraError(10918, "TABLESPACE GROUP name cannot be the same as tablespace name");
    checkGroupChange(c, s.name, *group);
  }
  Atomic txn(c.db);
  insertTablespace(c, s);
  addFiles(c, s.name, s.files, s.kind == "TEMPORARY", s.bigfile);
  applySettings(c, s.name, s.settings);
  txn.commit();
}

std::unique_ptr<AlterTablespace> parseAlterTablespace(DdlParser& p) {
  auto s = std::make_unique<AlterTablespace>();
  s->name = p.p.parseName();
  if (p.acceptWord("ADD")) {
    if (!p.acceptWord("DATAFILE")) p.expectWord("TEMPFILE"), s->tempfiles = true;
    s->addFiles = fileSpecs(p);
  } else if (p.acceptWord("DROP")) {
    if (!p.acceptWord("DATAFILE")) p.expectWord("TEMPFILE"), s->tempfiles = true;
    if (p.p.peek().kind != sql::TokenKind::String) p.fail(2236, "invalid file name");
    s->dropFile = p.p.next().text;
  } else if (p.acceptWord("RENAME")) {
    p.expectWord("TO");
    s->newName = p.p.parseName();
    p.end();
    return s;
  } else if (!tablespaceAttribute(p, s->settings)) {
    p.fail(2142, "missing or invalid ALTER TABLESPACE option");
  }
  while (tablespaceAttribute(p, s->settings)) {
  }
  p.end();
  return s;
}

// Status changes Oracle refuses for the tablespaces the database runs on.
void checkStatusChange(Context& c, const std::string& ts, const std::string& contents, const std::string& status) {
  if (status == "ONLINE") return;
  if (ts == "SYSTEM") {
    if (status == "OFFLINE") throw OraError(1541, "system tablespace cannot be brought offline; shut down if necessary");
    throw OraError(1643, "system tablespace can not be made read only");
  }
  if (contents == "UNDO" && !texts(c, "SELECT 1 FROM dd_parameter WHERE name = 'undo_tablespace' AND value = ?1",
                                   {ts}).empty())
    throw OraError(30042, "Cannot offline the undo tablespace");
  if (contents == "TEMPORARY") throw OraError(3217, "invalid option for alter of TEMPORARY TABLESPACE");
}

void execute(Context& c, const AlterTablespace& s) {
  c.require("ALTER TABLESPACE");
  if (s.newName) return renameTablespace(c, s.name, *s.newName);
  auto row = texts(c, "SELECT contents || '|' || bigfile FROM dd_tablespace WHERE tablespace_name = ?1", {s.name});
  if (row.empty()) throw OraError(959, "tablespace '" + s.name + "' does not exist");
  const std::string contents = row[0].substr(0, row[0].find('|'));
  const bool temp = contents == "TEMPORARY", bigfile = row[0].ends_with("|YES");
  if ((!s.addFiles.empty() || s.dropFile) && s.tempfiles != temp)
    throw OraError(temp ? 3217 : 2142, temp ? "invalid option for alter of TEMPORARY TABLESPACE"
                                            : "missing or invalid ALTER TABLESPACE option");
  if (const std::string* status = setting(s.settings, "status")) checkStatusChange(c, s.name, contents, *status);
  if (setting(s.settings, "retention") && contents != "UNDO")
    throw OraError(30044, "'Retention' can only specified for undo tablespace");
  for (const auto& set : s.settings)
    if (set.column == "group_name") {
      if (!temp && set.value) throw OraError(10917, "TABLESPACE GROUP cannot be specified");
      checkGroupChange(c, s.name, set.value);
    }
  Atomic txn(c.db);
  addFiles(c, s.name, s.addFiles, temp, bigfile);
  if (s.dropFile) {
    auto ids = texts(c, "SELECT file_id FROM dd_data_file WHERE file_name = ?1 AND tablespace_name = ?2", {*s.dropFile, s.name});
    if (ids.empty())
      throw OraError(1516, "nonexistent log file, data file, or temporary file \"" + *s.dropFile + "\"");
    auto files = texts(c, "SELECT file_id FROM dd_data_file WHERE tablespace_name = ?1 ORDER BY file_id", {s.name});
    if (!temp) {
      if (files.size() == 1) throw OraError(3261, "the tablespace " + s.name + " has only one file");
      if (files.front() == ids[0]) throw OraError(3263, "cannot drop the first file of tablespace " + s.name);
      if (fileHasExtents(c.db, std::stoll(ids[0]))) throw OraError(3262, "the file is non-empty");
    }
    exec(c, "DELETE FROM dd_data_file WHERE file_id = ?1", {ids[0]});
    fileOffDisk(c, *s.dropFile);
  }
  applySettings(c, s.name, s.settings);
  txn.commit();
}

std::unique_ptr<DropTablespace> parseDropTablespace(DdlParser& p) {
  auto s = std::make_unique<DropTablespace>();
  s->name = p.p.parseName();
  if (p.acceptWord("INCLUDING")) {
    p.expectWord("CONTENTS");
    s->includingContents = true;
    if (p.acceptWord("AND")) p.expectWord("DATAFILES"), s->andDatafiles = true;
    else if (p.acceptWord("KEEP")) p.expectWord("DATAFILES");
  }
  if (p.acceptWord("CASCADE")) p.expectWord("CONSTRAINTS");
  p.end();
  return s;
}

void execute(Context& c, const DropTablespace& s) {
  c.require("DROP TABLESPACE");
  if (s.name == "SYSTEM" || s.name == "SYSAUX") throw OraError(1550, "cannot drop system tablespace");
  if (!exists(c, "SELECT 1 FROM dd_tablespace WHERE tablespace_name = ?1", {s.name}))
    throw OraError(959, "tablespace '" + s.name + "' does not exist");
  if (exists(c, "SELECT 1 FROM dd_parameter WHERE name = 'undo_tablespace' AND value = ?1", {s.name}))
    throw OraError(30013, "undo tablespace '" + s.name + "' is currently in use");
  checkDropDefault(c, s.name);
  bool used = exists(c, "SELECT 1 FROM dd_segment WHERE tablespace_name = ?1 UNION ALL "
                        "SELECT 1 FROM dd_table WHERE tablespace_name = ?1 UNION ALL SELECT 1 FROM dd_index WHERE "
                        "tablespace_name = ?1", {s.name});
  if (used && !s.includingContents) throw OraError(1549, "tablespace not empty, use INCLUDING CONTENTS option");
  Atomic txn(c.db);
  if (s.includingContents) {
    for (const auto& id : texts(c, "SELECT obj_id FROM dd_table WHERE tablespace_name = ?1", {s.name}))
      if (auto obj = c.catalog.findObjectById(std::stoll(id))) purgeTable(c, *obj);
    // indexes of tables elsewhere go with it
    for (const auto& ix : texts(c, "SELECT owner || '.' || index_name FROM dd_index WHERE tablespace_name = ?1", {s.name}))
      dropIndexRows(c, ix.substr(0, ix.find('.')), ix.substr(ix.find('.') + 1));
  }
  settleSegments(c.db);
  if (s.andDatafiles)
    for (const auto& file : texts(c, "SELECT file_name FROM dd_data_file WHERE tablespace_name = ?1", {s.name}))
      fileOffDisk(c, file);
  for (const char* sql : {"DELETE FROM dd_extent WHERE seg_id IN (SELECT seg_id FROM dd_segment WHERE tablespace_name = ?1)",
                          "DELETE FROM dd_segment WHERE tablespace_name = ?1",
                          "DELETE FROM dd_tablespace WHERE tablespace_name = ?1",
                          "DELETE FROM dd_data_file WHERE tablespace_name = ?1",
                          "DELETE FROM dd_quota WHERE tablespace_name = ?1"})
    exec(c, sql, {s.name});
  txn.commit();
}

// ---- ALTER DATABASE on files ------------------------------------------------

std::unique_ptr<AlterDatabase> parseAlterDatabase(DdlParser& p) {
  auto s = std::make_unique<AlterDatabase>();
  auto fileName = [&] {
    if (p.p.peek().kind != sql::TokenKind::String) p.fail(2236, "invalid file name");
    return p.p.next().text;
  };
  for (const char* mode : {"ARCHIVELOG", "NOARCHIVELOG"})
    if (p.acceptWord(mode)) {
      s->action = mode;
      p.end();
      return s;
    }
  if (p.acceptWord("DEFAULT")) {
    s->action = p.acceptWord("TEMPORARY") ? "DEFAULT TEMPORARY TABLESPACE" : "DEFAULT TABLESPACE";
    p.expectWord("TABLESPACE");
    s->newName = p.p.parseName();
    p.end();
    return s;
  }
  if (p.acceptWord("RENAME")) {
    p.expectWord("FILE");
    s->action = "RENAME";
    s->file = fileName();
    p.expectWord("TO");
    s->newName = fileName();
    p.end();
    return s;
  }
  if (p.acceptWord("TEMPFILE")) s->tempfile = true;
  else if (!p.acceptWord("DATAFILE")) p.fail(2231, "missing or invalid option to ALTER DATABASE");
  if (p.p.peek().kind == sql::TokenKind::String) {
    s->file = p.p.next().text;
  } else {
    s->file = std::to_string(p.integer());
    s->byNumber = true;
  }
  if (p.acceptWord("RESIZE")) {
    s->action = "RESIZE";
    s->bytes = p.size();
  } else if (p.acceptWord("AUTOEXTEND")) {
    s->action = "AUTOEXTEND";
    if (!p.acceptWord("OFF")) {
      p.expectWord("ON");
      s->autoextend = true;
      if (p.acceptWord("NEXT")) s->next = p.size();
      if (p.acceptWord("MAXSIZE")) s->maxBytes = p.acceptWord("UNLIMITED") ? 34359721984 : p.size();
    }
  } else if (p.acceptWord("ONLINE")) {
    s->action = "ONLINE";
  } else if (p.acceptWord("OFFLINE")) {
    s->action = "OFFLINE";
    if (p.acceptWord("FOR")) p.expectWord("DROP");
    else p.acceptWord("DROP");
  } else if (s->tempfile && p.acceptWord("DROP")) {
    s->action = "DROP";
    if (p.acceptWord("INCLUDING")) p.expectWord("DATAFILES"), s->includingDatafiles = true;
  } else {
    p.fail(2231, "missing or invalid option to ALTER DATABASE");
  }
  p.end();
  return s;
}

void execute(Context& c, const AlterDatabase& s) {
  c.require("ALTER DATABASE");
  if (s.action.starts_with("DEFAULT "))
    return setDatabaseDefault(c, s.action == "DEFAULT TEMPORARY TABLESPACE", s.newName);
  // the log mode changes while the database is open (it has no mounted state)
  if (s.action == "ARCHIVELOG" || s.action == "NOARCHIVELOG") {
    Atomic txn(c.db);
    setArchiveLogMode(c.db, s.action == "ARCHIVELOG");
    txn.commit();
    return;
  }
  const std::string nonexistent = "nonexistent log file, data file, or temporary file \"" + s.file + "\"";
  Stmt f(c.db, std::string("SELECT d.file_id, d.tablespace_name, d.bytes, d.autoextensible, d.maxbytes, d.increment_by, "
                           "d.online_status, t.status, d.temporary FROM dd_data_file d JOIN dd_tablespace t ON "
                           "t.tablespace_name = d.tablespace_name WHERE ") +
                   (s.byNumber ? "d.file_id = ?1" : "d.file_name = ?1"));
  if (s.byNumber) f.bind(1, std::stoll(s.file)); else f.bind(1, s.file);
  if (!f.step()) throw OraError(1516, nonexistent);
  const int64_t id = f.getInt(0), bytes = f.getInt(2), increment = f.getInt(5), maxBytes = f.getInt(4);
  const std::string ts = f.getText(1), fileStatus = f.getText(6), tsStatus = f.getText(7);
  const bool autoextensible = f.getText(3) == "YES";
  if (s.action != "RENAME" && (f.getInt(8) != 0) != s.tempfile) throw OraError(1516, nonexistent);
  const std::string number = std::to_string(id);
  Atomic txn(c.db);
  if (s.action == "RENAME") {
    if (exists(c, "SELECT 1 FROM dd_data_file WHERE file_name = ?1", {s.newName}))
      throw OraError(1523, "cannot rename data file to '" + s.newName + "' - file already part of database");
    // a file in use cannot move
    if (f.getInt(8) == 0 && tsStatus != "OFFLINE" && fileStatus != "OFFLINE")
      throw OraError(1511, "error in renaming log/data files\nORA-01121: cannot rename database file " + number +
                               " - file is in use or recovery");
    exec(c, "UPDATE dd_data_file SET file_name = ?2 WHERE file_id = ?1", {number, s.newName});
    exec(c, "UPDATE OR REPLACE dd_os_file SET file_name = ?2 WHERE file_name = ?1", {s.file, s.newName});
  } else if (s.action == "RESIZE") {
    FileSpec spec;
    spec.bytes = s.bytes;
    checkFileSizes(spec, exists(c, "SELECT 1 FROM dd_tablespace WHERE tablespace_name = ?1 AND bigfile = 'YES'", {ts}));
    resizeDataFile(c.db, id, s.bytes / kBlockSize * kBlockSize);
  } else if (s.action == "AUTOEXTEND") {
    if (!s.autoextend) {
      exec(c, "UPDATE dd_data_file SET autoextensible = 'NO', maxbytes = 0, increment_by = 0 WHERE file_id = ?1",
           {number});
    } else {
      int64_t next = s.next ? std::max<int64_t>(1, *s.next / kBlockSize) : autoextensible ? increment : 1;
      int64_t max = s.maxBytes ? *s.maxBytes : autoextensible ? maxBytes : 34359721984;
      if (max / kBlockSize > kMaxFileBlocks + 1)
        throw OraError(3206, "maximum file size of (" + std::to_string(max / kBlockSize) +
                                 ") blocks in AUTOEXTEND clause is out of range");
      if (max < bytes) max = bytes;
      exec(c, "UPDATE dd_data_file SET autoextensible = 'YES', maxbytes = ?2, increment_by = ?3 WHERE file_id = ?1",
           {number, std::to_string(max), std::to_string(next)});
    }
  } else if (s.action == "ONLINE" || s.action == "OFFLINE") {
    if (s.action == "OFFLINE" && ts == "SYSTEM")
      throw OraError(1541, "system tablespace cannot be brought offline; shut down if necessary");
    exec(c, "UPDATE dd_data_file SET online_status = ?2 WHERE file_id = ?1",
         {number, s.action == "OFFLINE" ? "OFFLINE" : ts == "SYSTEM" ? "SYSTEM" : "ONLINE"});
  } else if (s.action == "DROP") {
    if (s.includingDatafiles)
      for (const auto& name : texts(c, "SELECT file_name FROM dd_data_file WHERE file_id = ?1", {number}))
        fileOffDisk(c, name);
    exec(c, "DELETE FROM dd_data_file WHERE file_id = ?1", {number});
  }
  txn.commit();
}

}  // namespace tarvik::server::ddl
