#include "server/ddl/tablespace_rules.h"

#include "server/engine/sqlite_util.h"

namespace tarvik::server::ddl {

namespace {

// A tablespace's CONTENTS, empty when there is none of the name.
std::string contentsOf(Context& c, const std::string& ts) {
  auto row = texts(c, "SELECT contents FROM dd_tablespace WHERE tablespace_name = ?1", {ts});
  return row.empty() ? std::string() : row[0];
}

bool isGroup(Context& c, const std::string& name) {
  return exists(c, "SELECT 1 FROM dd_tablespace WHERE group_name = ?1", {name});
}

[[noreturn]] void noSuchTablespace(const std::string& ts) {
  throw OraError(959, "tablespace '" + ts + "' does not exist");
}

std::string fileExistsText(const std::string& name) {
  return "error in creating database file '" + name + "'\nORA-27038: created file already exists\n"
         "Additional information: 1";
}

// Every dictionary column naming a tablespace, the users' two among them.
void renameReferences(Context& c, const std::string& from, const std::string& to) {
  for (const auto& table : texts(c, "SELECT m.name || '.' || p.name FROM sqlite_master m, pragma_table_info(m.name) p "
                                    "WHERE m.type = 'table' AND m.name LIKE 'dd!_%' ESCAPE '!' AND "
                                    "p.name LIKE '%tablespace!_name' ESCAPE '!'", {})) {
    const size_t dot = table.find('.');
    const std::string name = table.substr(0, dot), column = table.substr(dot + 1);
    exec(c, "UPDATE " + name + " SET " + column + " = ?2 WHERE " + column + " = ?1", {from, to});
  }
  for (const char* column : {"DEFAULT_TABLESPACE", "TEMPORARY_TABLESPACE"})
    exec(c, std::string("UPDATE \"SYS.USER$\" SET ") + column + " = ?2 WHERE " + column + " = ?1", {from, to});
  exec(c, "UPDATE dd_parameter SET value = ?2 WHERE name = 'undo_tablespace' AND value = ?1", {from, to});
  for (const char* property : {"DEFAULT_PERMANENT_TABLESPACE", "DEFAULT_TEMP_TABLESPACE"})
    exec(c, "UPDATE \"SYS.PROPS$\" SET VALUE$ = ?2 WHERE NAME = ?3 AND VALUE$ = ?1", {from, to, property});
}

}  // namespace

void renameTablespace(Context& c, const std::string& from, const std::string& to) {
  if (from == "SYSTEM") throw OraError(712, "cannot rename system tablespace");
  if (from == "SYSAUX") throw OraError(13502, "Cannot rename SYSAUX tablespace");
  if (contentsOf(c, from).empty()) noSuchTablespace(from);
  if (!contentsOf(c, to).empty() || isGroup(c, to))
    throw OraError(2154, "a tablespace with the name '" + to + "' is found");
  requireFilesOnline(c, from);
  Atomic txn(c.db);
  renameReferences(c, from, to);
  txn.commit();
}

std::string defaultPermanentTablespace(Context& c) {
  std::string ts = c.catalog.property("DEFAULT_PERMANENT_TABLESPACE");
  return ts.empty() ? "SYSTEM" : ts;
}

std::string defaultTemporaryTablespace(Context& c) {
  std::string ts = c.catalog.property("DEFAULT_TEMP_TABLESPACE");
  return ts.empty() ? "TEMP" : ts;
}

void setDatabaseDefault(Context& c, bool temporary, const std::string& ts) {
  const std::string contents = contentsOf(c, ts);
  if (temporary) {
    if (contents.empty() && !isGroup(c, ts)) noSuchTablespace(ts);
    if (contents == "UNDO") throw OraError(30035, "Undo tablespace cannot be specified as default temporary tablespace");
    if (!contents.empty() && contents != "TEMPORARY")
      throw OraError(12902, "default temporary tablespace must be SYSTEM or of TEMPORARY type");
  } else {
    if (contents.empty()) noSuchTablespace(ts);
    if (contents != "PERMANENT") throw OraError(12918, "Invalid tablespace type for default permanent tablespace");
  }
  const std::string old = temporary ? defaultTemporaryTablespace(c) : defaultPermanentTablespace(c);
  const std::string column = temporary ? "TEMPORARY_TABLESPACE" : "DEFAULT_TABLESPACE";
  Atomic txn(c.db);
  // SYS and SYSTEM keep their own
  exec(c, "UPDATE \"SYS.USER$\" SET " + column + " = ?2 WHERE " + column + " = ?1 AND \"TYPE#\" = 1 AND "
          "NAME NOT IN ('SYS', 'SYSTEM')", {old, ts});
  c.catalog.setProperty(temporary ? "DEFAULT_TEMP_TABLESPACE" : "DEFAULT_PERMANENT_TABLESPACE", ts);
  txn.commit();
}

void checkDropDefault(Context& c, const std::string& ts) {
  if (ts == defaultPermanentTablespace(c)) throw OraError(12919, "Can not drop the default permanent tablespace");
  const std::string temp = defaultTemporaryTablespace(c);
  if (ts == temp) throw OraError(12906, "cannot drop default temporary tablespace");
  if (exists(c, "SELECT 1 FROM dd_tablespace WHERE tablespace_name = ?1 AND group_name = ?2", {ts, temp}))
    throw OraError(10921, "cannot drop tablespace belonging to default temporary tablespace group");
}

void requireUserDefaultTablespace(Context& c, const std::string& ts) {
  const std::string contents = contentsOf(c, ts);
  if (contents.empty()) noSuchTablespace(ts);
  if (contents == "TEMPORARY") throw OraError(12910, "cannot specify temporary tablespace as default tablespace");
}

void requireUserTemporaryTablespace(Context& c, const std::string& ts) {
  if (isGroup(c, ts)) return;
  const std::string contents = contentsOf(c, ts);
  if (contents.empty()) noSuchTablespace(ts);
  if (contents != "TEMPORARY") throw OraError(10615, "Invalid tablespace type for temporary tablespace");
}

void checkGroupChange(Context& c, const std::string& ts, const std::optional<std::string>& group) {
  if (group && !contentsOf(c, *group).empty())
    throw OraError(10918, "TABLESPACE GROUP name cannot be the same as tablespace name");
  const std::string temp = defaultTemporaryTablespace(c);
  if (group && *group == temp) return;
  auto members = texts(c, "SELECT tablespace_name FROM dd_tablespace WHERE group_name = ?1", {temp});
  if (members.size() == 1 && members[0] == ts)
    throw OraError(10919, "Default temporary tablespace group must have at least one tablespace");
}

void checkNewFile(Context& c, const FileSpec& f) {
  if (exists(c, "SELECT 1 FROM dd_data_file WHERE file_name = ?1", {f.name})) {
    if (f.reuse) throw OraError(1537, "cannot add file '" + f.name + "' - file already part of database");
    throw OraError(1119, "error in creating database file '" + f.name + "'");
  }
  if (!f.reuse && exists(c, "SELECT 1 FROM dd_os_file WHERE file_name = ?1", {f.name}))
    throw OraError(1119, fileExistsText(f.name));
}

void fileOnDisk(Context& c, const std::string& name, int64_t bytes) {
  exec(c, "INSERT OR REPLACE INTO dd_os_file (file_name, bytes) VALUES (?1, ?2)", {name, std::to_string(bytes)});
}

void fileOffDisk(Context& c, const std::string& name) {
  exec(c, "DELETE FROM dd_os_file WHERE file_name = ?1", {name});
}

void requireFilesOnline(Context& c, const std::string& ts) {
  auto file = texts(c, "SELECT d.file_id || '|' || d.file_name FROM dd_data_file d JOIN dd_tablespace t ON "
                       "t.tablespace_name = d.tablespace_name WHERE d.tablespace_name = ?1 AND (t.status = 'OFFLINE' "
                       "OR d.online_status = 'OFFLINE') ORDER BY d.file_id LIMIT 1", {ts});
  if (file.empty()) return;
  const std::string id = file[0].substr(0, file[0].find('|')), name = file[0].substr(file[0].find('|') + 1);
  throw OraError(376, "file " + id + " cannot be read at this time\nORA-01110: data file " + id + ": '" + name + "'");
}

}  // namespace tarvik::server::ddl

namespace tarvik::server::ddl {

void refuseOfflineRead(sqlite3* db, int64_t tableId) {
  // every query of a table asks: while no tablespace or file is offline, a
  // look at their few rows answers, without the ephemeral table SQLite
  // opens for the join
  {
    Stmt any(db, "SELECT 1 FROM dd_tablespace WHERE status = 'OFFLINE' UNION ALL "
                 "SELECT 1 FROM dd_data_file WHERE online_status = 'OFFLINE' LIMIT 1");
    if (!any.step()) return;
  }
  // the segment's header file names the refusal when the whole tablespace is offline
  Stmt st(db, "SELECT d.file_id, d.file_name FROM dd_segment s JOIN dd_tablespace t ON t.tablespace_name = "
              "s.tablespace_name JOIN dd_data_file d ON d.tablespace_name = s.tablespace_name WHERE s.obj_kind = 'T' "
              "AND s.obj_id = ?1 AND (t.status = 'OFFLINE' OR d.online_status = 'OFFLINE') "
              "ORDER BY d.online_status <> 'OFFLINE' AND d.file_id <> s.header_file, d.file_id LIMIT 1");
  st.bind(1, tableId);
  if (!st.step()) return;
  const std::string id = std::to_string(st.getInt(0)), name = st.getText(1);
  throw OraError(376, "file " + id + " cannot be read at this time\nORA-01110: data file " + id + ": '" + name + "'");
}

}  // namespace tarvik::server::ddl
