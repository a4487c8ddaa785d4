// exp: writes the objects and committed rows of tables, users, the whole
// database or tablespaces into a dump file, printing its progress as it goes.

#include "utilities/exporter.h"

#include <algorithm>
#include <cstdio>
#include <set>

#include "utilities/dump_file.h"
#include "utilities/export_ddl.h"
#include "utilities/help.h"
#include "utilities/utility_params.h"
#include "utilities/utility_session.h"

namespace tarvik::utilities {

namespace {

const std::vector<std::string> kExportKeys = {
    "FILE",   "LOG",        "TABLES", "OWNER",    "FULL",   "TABLESPACES",  "ROWS",     "GRANTS",     "CONSTRAINTS",
    "INDEXES", "TRIGGERS",  "DIRECT", "CONSISTENT", "RECORD", "COMPRESS", "BUFFER", "RECORDLENGTH", "FEEDBACK",
    "STATISTICS", "QUERY"};

// Tables that come with another table (overflow and nested storage) go
// with it.
const std::string kOwnTables = "(IOT_TYPE IS NULL OR IOT_TYPE = 'IOT') AND NESTED = 'NO'";

std::string Upper(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Names as typed: upper case unless quoted.
std::string NameAsTyped(const std::string& s) {
  if (s.size() >= 2 && s.front() == '"' && s.back() == '"') return s.substr(1, s.size() - 2);
  return Upper(s);
}

std::string Padded(const std::string& s, size_t width, bool right) {
  if (s.size() >= width) return s;
  return right ? std::string(width - s.size(), ' ') + s : s + std::string(width - s.size(), ' ');
}

class Exporter {
 public:
  Exporter(const UtilityParams& p, UtilityOutput& out, UtilitySession& s, DumpWriter& dump)
      : out_(out), s_(s), ddl_(s), dump_(dump) {
    rows_ = p.Flag("ROWS", true);
    grants_ = p.Flag("GRANTS", true);
    constraints_ = p.Flag("CONSTRAINTS", true);
    indexes_ = p.Flag("INDEXES", true);
    triggers_ = p.Flag("TRIGGERS", true);
    feedback_ = p.Number("FEEDBACK", 0);
    query_ = p.Get("QUERY");
  }

  bool warnings() const { return warnings_; }

  void Tables(const std::vector<std::string>& items) {
    out_.Line("About to export specified tables via Conventional Path ...");
    std::string current = s_.user();
    std::vector<std::pair<std::string, std::string>> done;
    for (const auto& item : items) {
      const size_t dot = item.find('.');
      const std::string owner = dot == std::string::npos ? s_.user() : NameAsTyped(item.substr(0, dot));
      const std::string table = NameAsTyped(dot == std::string::npos ? item : item.substr(dot + 1));
      if (owner != current) {
        out_.Line("Current user changed to " + owner);
        current = owner;
      }
      if (s_.Scalar("SELECT TABLE_NAME FROM ALL_TABLES WHERE OWNER = :1 AND TABLE_NAME = :2", {owner, table}).empty()) {
        out_.Line("EXP-00011: " + owner + "." + table + " does not exist");
        warnings_ = true;
        continue;
      }
      Section(owner);
      Table(owner, table);
      done.emplace_back(owner, table);
    }
    Tails(done);
  }

  void Users(const std::vector<std::string>& users) {
    out_.Line("About to export specified users ...");
    for (const auto& u : users) {
      const std::string owner = NameAsTyped(u);
      if (s_.Scalar("SELECT USERNAME FROM ALL_USERS WHERE USERNAME = :1", {owner}).empty()) {
        out_.Line("EXP-00010: " + owner + " is not a valid username");
        warnings_ = true;
        continue;
      }
      Schema(owner);
    }
  }

  void Full() {
    out_.Line("About to export the entire database ...");
    out_.Line(". exporting user definitions");
    out_.Line(". exporting roles");
    out_.Line(". exporting system privilege grants and role grants");
    Section("");
    for (const auto& st : ddl_.UsersAndRoles()) Statement(st);
    for (const auto& r : s_.Rows("SELECT DISTINCT OWNER FROM ALL_OBJECTS WHERE OWNER NOT IN ('SYS', 'SYSTEM', "
                                 "'PUBLIC') ORDER BY OWNER"))
      Schema(r[0]);
    out_.Line(". exporting public synonyms");
    Section("PUBLIC");
    for (const auto& r : s_.Rows("SELECT SYNONYM_NAME FROM ALL_SYNONYMS WHERE OWNER = 'PUBLIC' AND TABLE_OWNER NOT IN "
                                 "('SYS', 'SYSTEM') ORDER BY SYNONYM_NAME"))
      Statement({"SYNONYM", "PUBLIC", r[0], ddl_.Synonym("PUBLIC", r[0])});
  }

  void Tablespaces(const std::vector<std::string>& spaces) {
    out_.Line("About to export selected tablespaces ...");
    std::vector<std::pair<std::string, std::string>> done;
    for (const auto& space : spaces) {
      const std::string name = NameAsTyped(space);
      out_.Line("For tablespace " + name + " ...");
      for (const auto& r : s_.Rows("SELECT OWNER, TABLE_NAME FROM ALL_TABLES WHERE TABLESPACE_NAME = :1 AND " +
                                       kOwnTables + " ORDER BY OWNER, TABLE_NAME",
                                   {name})) {
        Section(r[0]);
        Table(r[0], r[1]);
        done.emplace_back(r[0], r[1]);
      }
    }
    Tails(done);
  }

 private:
  void Section(const std::string& owner) {
    if (owner == section_) return;
    section_ = owner;
    dump_.Write('S', {owner});
  }

  void Statement(const DumpStatement& st) {
    if (!st.sql.empty()) dump_.Write('D', {st.category, st.owner, st.name, st.sql});
  }

  void Statements(const std::vector<DumpStatement>& list) {
    for (const auto& st : list) Statement(st);
  }

  // Every object of one owner, in an order imp can create them in.
  void Schema(const std::string& owner) {
    Section(owner);
    out_.Line(". about to export " + owner + "'s objects ...");
    out_.Line(". exporting sequence numbers");
    for (const auto& n : ddl_.Objects(owner, "SEQUENCE")) {
      Statement({"SEQUENCE", owner, n, ddl_.Metadata("SEQUENCE", owner, n)});
      if (grants_) Statements(ddl_.Grants(owner, n));
    }
    out_.Line(". exporting object type definitions");
    for (const auto& n : ddl_.Objects(owner, "TYPE")) {
      Statement({"TYPE", owner, n, ddl_.Metadata("TYPE", owner, n)});
      if (grants_) Statements(ddl_.Grants(owner, n));
    }
    out_.Line(". exporting cluster definitions");
    for (const auto& n : ddl_.Objects(owner, "CLUSTER")) Statements(ddl_.Cluster(owner, n));
    out_.Line(". about to export " + owner + "'s tables via Conventional Path ...");
    const auto mviews = s_.Rows("SELECT MVIEW_NAME FROM ALL_MVIEWS WHERE OWNER = :1", {owner});
    std::vector<std::string> tables;
    for (const auto& r : s_.Rows("SELECT TABLE_NAME FROM ALL_TABLES WHERE OWNER = :1 AND TABLE_NAME NOT LIKE 'BIN$%' "
                                 "AND " + kOwnTables + " ORDER BY TABLE_NAME",
                                 {owner})) {
      if (std::any_of(mviews.begin(), mviews.end(), [&](const auto& m) { return m[0] == r[0]; })) continue;
      Table(owner, r[0]);
      tables.push_back(r[0]);
    }
    // Foreign keys before anything that reads the tables: adding one
    // invalidates what depends on its table.
    out_.Line(". exporting referential integrity constraints");
    if (constraints_)
      for (const auto& t : tables) Statements(ddl_.Constraints(owner, t, true));
    out_.Line(". exporting synonyms");
    for (const auto& n : ddl_.Objects(owner, "SYNONYM")) Statement({"SYNONYM", owner, n, ddl_.Synonym(owner, n)});
    out_.Line(". exporting views");
    // a queue table's AQ$ view is the server's, made again with the queue table
    const auto queueViews = s_.Rows("SELECT 'AQ$' || QUEUE_TABLE FROM ALL_QUEUE_TABLES WHERE OWNER = :1", {owner});
    for (const auto& n : ddl_.Objects(owner, "VIEW")) {
      if (std::any_of(queueViews.begin(), queueViews.end(), [&](const auto& q) { return q[0] == n; })) continue;
      Statement({"VIEW", owner, n, ddl_.Metadata("VIEW", owner, n)});
      if (grants_) Statements(ddl_.Grants(owner, n));
      Statements(ddl_.Comments(owner, n));
    }
    out_.Line(". exporting materialized views");
    for (const auto& m : mviews) {
      Statements(ddl_.MaterializedView(owner, m[0]));
      if (grants_) Statements(ddl_.Grants(owner, m[0]));
    }
    out_.Line(". exporting stored procedures");
    for (const char* type : {"FUNCTION", "PROCEDURE", "PACKAGE", "PACKAGE BODY", "TYPE BODY"}) {
      for (const auto& n : ddl_.Objects(owner, type)) {
        Statement({"PROCEDURAL", owner, n, ddl_.Metadata(type, owner, n)});
        if (grants_ && std::string(type).find("BODY") == std::string::npos) Statements(ddl_.Grants(owner, n));
      }
    }
    out_.Line(". exporting triggers");
    if (triggers_)
      for (const auto& t : tables) Statements(ddl_.Triggers(owner, t));
  }

  void Table(const std::string& owner, const std::string& table) {
    Statement({"TABLE", owner, table, ddl_.Table(owner, table)});
    long count = 0;
    if (rows_ && ddl_.HasRows(owner, table)) count = Rows(owner, table);
    out_.Line(". . exporting table " + Padded(table, 30, true) + Padded(std::to_string(count), 10, true) +
              " rows exported");
    if (grants_) Statements(ddl_.Grants(owner, table));
    Statements(ddl_.Comments(owner, table));
    if (indexes_) Statements(ddl_.Indexes(owner, table));
    if (constraints_) Statements(ddl_.Constraints(owner, table, false));
    SlowDownForTests();
  }

  // What must wait until every table is there: foreign keys, then triggers.
  void Tails(const std::vector<std::pair<std::string, std::string>>& tables) {
    if (constraints_)
      for (const auto& [owner, table] : tables) Statements(ddl_.Constraints(owner, table, true));
    if (triggers_)
      for (const auto& [owner, table] : tables) Statements(ddl_.Triggers(owner, table));
  }

  long Rows(const std::string& owner, const std::string& table) {
    std::string sql = "SELECT * FROM " + QuoteName(owner) + "." + QuoteName(table);
    if (!query_.empty()) sql += " " + query_;
    auto cursor = s_.session().execute(sql);
    std::vector<std::string> head = {owner, table};
    for (const auto& c : cursor->columns()) {
      head.push_back(c.name);
      head.push_back(std::to_string(static_cast<int>(c.type)));
    }
    dump_.Write('T', head);
    std::vector<Value> row;
    long count = 0;
    bool dots = false;
    while (cursor->fetch(row)) {
      dump_.WriteRow(row);
      ++count;
      if (feedback_ > 0 && count % feedback_ == 0) {
        if (!dots) out_.Line();
        out_.Text(".");
        dots = true;
      }
    }
    if (dots) out_.Line();
    dump_.Write('E', {std::to_string(count)});
    return count;
  }

  UtilityOutput& out_;
  UtilitySession& s_;
  ExportDdl ddl_;
  DumpWriter& dump_;
  bool rows_, grants_, constraints_, indexes_, triggers_;
  long feedback_;
  std::string query_;
  std::string section_ = "\x01";
  bool warnings_ = false;
};

int Unsuccessful(UtilityOutput& out) {
  out.Line("EXP-00000: Export terminated unsuccessfully");
  return 1;
}

// OWNER= names a schema not the user's own, which only a holder of
// EXP_FULL_DATABASE (DBA holds it) may export.
bool OthersRefused(const UtilityParams& params, UtilitySession& s) {
  if (!params.Has("OWNER")) return false;
  const auto owners = params.List("OWNER");
  if (std::all_of(owners.begin(), owners.end(), [&](const std::string& o) { return NameAsTyped(o) == s.user(); }))
    return false;
  return s.Scalar("SELECT ROLE FROM SESSION_ROLES WHERE ROLE = 'EXP_FULL_DATABASE'").empty();
}

}  // namespace

int RunExport(int argc, char** argv) {
  UtilityOutput out;
  // Help needs no logon.
  if (AskedForHelp(argc, argv)) return PrintHelp(out, "Export", ExportHelp());
  UtilityParams params(kExportKeys);
  std::string error;
  if (!params.Load(argc, argv, &error)) {
    out.Line(error);
    out.Line("EXP-00019: failed to process parameters, type 'EXP HELP=Y' for help");
    return Unsuccessful(out);
  }
  if (AskedForHelp(argc, argv, &params)) return PrintHelp(out, "Export", ExportHelp());
  if (params.Has("LOG") && !out.OpenLog(params.Get("LOG"))) {
    out.Line("EXP-00043: Invalid data dictionary information in the row where column \"LOG\" is");
    return Unsuccessful(out);
  }
  out.Line();
  out.Line(ReleaseLine("Export"));
  out.Line();

  std::unique_ptr<UtilitySession> session;
  try {
    session = std::make_unique<UtilitySession>(ParseUserId(params.Get("USERID")));
  } catch (const OraError& e) {
    out.Line("EXP-00056: ORACLE error " + std::to_string(e.code()) + " encountered");
    out.Line(e.what());
    return Unsuccessful(out);
  }
  out.Line("Connected to: " + session->Banner());
  out.Line();

  const int scopes = params.Has("TABLES") + params.Has("OWNER") + params.Flag("FULL", false) + params.Has("TABLESPACES");
  if (scopes > 1) {
    out.Line("EXP-00026: conflicting modes specified");
    return Unsuccessful(out);
  }
  if (params.Has("QUERY") && params.Flag("DIRECT", false)) {
    out.Line("EXP-00071: QUERY parameter not compatible with Direct Path export");
    return Unsuccessful(out);
  }
  if (params.Has("QUERY") && !params.Has("TABLES")) {
    out.Line("EXP-00035: QUERY parameter valid only for table mode exports");
    return Unsuccessful(out);
  }

  const std::string file = params.Get("FILE", "expdat.dmp");
  try {
    // refused before the dump file is made
    if (OthersRefused(params, *session)) {
      out.Line("EXP-00032: Non-DBAs may not export other users");
      return Unsuccessful(out);
    }
    DumpWriter dump(file);
    dump.Write('H', {"CREATED BY=" + session->user(), "VERSION=EXPORT:V10.02.01", "DATE=" + ReleaseLine("Export")});
    Exporter e(params, out, *session, dump);
    if (params.Has("TABLES"))
      e.Tables(params.List("TABLES"));
    else if (params.Flag("FULL", false))
      e.Full();
    else if (params.Has("TABLESPACES"))
      e.Tablespaces(params.List("TABLESPACES"));
    else
      e.Users(params.Has("OWNER") ? params.List("OWNER") : std::vector<std::string>{session->user()});
    dump.Finish();
    out.Line(e.warnings() ? "Export terminated successfully with warnings."
                          : "Export terminated successfully without warnings.");
    return 0;
  } catch (const OraError& e) {
    out.Line("EXP-00056: ORACLE error " + std::to_string(e.code()) + " encountered");
    out.Line(e.what());
  } catch (const std::exception& e) {
    out.Line(std::string("EXP-00002: error in writing to export file: ") + e.what());
  }
  return Unsuccessful(out);
}

}  // namespace tarvik::utilities
