// imp: checks a dump whole, then creates its objects and loads its rows,
// owner by owner, remapping owners FROMUSER -> TOUSER.

#include <algorithm>
#include <map>
#include <memory>
#include <set>

#include "server/array_dml.h"
#include "utilities/dump_file.h"
#include "utilities/exporter.h"
#include "utilities/help.h"
#include "utilities/owner_remap.h"
#include "utilities/utility_params.h"
#include "utilities/utility_session.h"

namespace tarvik::utilities {

namespace {

const std::vector<std::string> kImportKeys = {
    "FILE",    "LOG",    "FROMUSER", "TOUSER", "TABLES",  "FULL",         "ROWS",     "GRANTS",    "CONSTRAINTS",
    "INDEXES", "COMMIT", "IGNORE",   "SHOW",   "DESTROY", "BUFFER",       "RECORDLENGTH", "FEEDBACK", "STATISTICS"};

// Errors that only say the object is there already: IGNORE=Y passes them.
const std::set<int> kExists = {955, 1408, 1430, 1920, 1921, 2260, 2261, 2264, 2275, 4081};

// Errors of the table's INSERT itself, which every row would meet again:
// a column of the dump the table lacks, no such table, no right to insert.
const std::set<int> kRefusesEveryRow = {904, 942, 1031};

// Works byte by byte. The cast to unsigned char matters, because toupper is undefined for a
// negative char.
std::string Upper(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Fills on the left, so the text is right-aligned: "42" at width 10 gets eight spaces before it.
// Longer text is returned uncut.
std::string Padded(const std::string& s, size_t width) {
  return s.size() >= width ? s : std::string(width - s.size(), ' ') + s;
}

// Statements bound to one table, which TABLES= selects.
bool TableBound(const std::string& category) {
  return category == "TABLE" || category == "INDEX" || category == "CONSTRAINT" || category == "REFCONSTRAINT" ||
         category == "COMMENT" || category == "TRIGGER" || category == "GRANT";
}

// Replays the records of a dump in file order through one session. Section sets the owner and
// target that Statement and TableStart read, and TableStart prepares the INSERT that Row and Flush
// use until TableEnd. Output and session are held by reference and must outlive the object.
class Importer {
 public:
  Importer(const UtilityParams& p, UtilityOutput& out, UtilitySession& s) : out_(out), s_(s) {
    full_ = p.Flag("FULL", false);
    rows_ = p.Flag("ROWS", true);
    grants_ = p.Flag("GRANTS", true);
    constraints_ = p.Flag("CONSTRAINTS", true);
    indexes_ = p.Flag("INDEXES", true);
    commit_ = p.Flag("COMMIT", false);
    ignore_ = p.Flag("IGNORE", false);
    show_ = p.Flag("SHOW", false);
    feedback_ = p.Number("FEEDBACK", 0);
    buffer_ = std::max(1L, p.Number("BUFFER", 100000));
    // The default BUFFER of 100000 gives 1000 rows per array. Below 200 the result is 1, and the
    // lower bound keeps it from reaching 0.
    commitEvery_ = std::max(1L, buffer_ / 100);
    const auto from = p.List("FROMUSER"), to = p.List("TOUSER");
    for (size_t i = 0; i < from.size(); ++i) {
      const std::string f = Upper(from[i]);
      fromUsers_.insert(f);
      // Owners pair up by position, and the last TOUSER serves those left over: FROMUSER=(A,B,C)
      // TOUSER=(X,Y) gives A to X, B to Y, C to Y. Without TOUSER each owner maps to itself.
      map_[f] = i < to.size() ? Upper(to[i]) : (to.empty() ? f : Upper(to.back()));
    }
    // Keeps only what follows the first dot, so scott.emp selects EMP under every selected owner.
    for (const auto& t : p.List("TABLES")) tables_.insert(Upper(t.substr(t.find('.') == std::string::npos ? 0 : t.find('.') + 1)));
  }

  bool warnings() const { return warnings_; }

  void Run(DumpReader& dump) {
    // With autocommit off, the commits in Statement, Flush and TableEnd decide what is kept
    // together.
    s_.session().setAutoCommit(false);
    DumpRecord r;
    while (dump.Next(r)) {
      switch (r.kind) {
        case 'H': Header(r); break;
        // at() throws on a record with too few fields, which RunImport reports as an abnormal end
        // of the file.
        case 'S': Section(r.fields.at(0)); break;
        case 'D': Statement(r.fields.at(0), r.fields.at(1), r.fields.at(2), r.fields.at(3)); break;
        case 'T': TableStart(r.fields); break;
        case 'R': Row(r.values); break;
        case 'E': TableEnd(); break;
        default: break;
      }
    }
    s_.session().commit();
    if (!show_) Recompile();
  }

 private:
  void Header(const DumpRecord& r) {
    for (const auto& f : r.fields)
      if (f.rfind("CREATED BY=", 0) == 0) createdBy_ = f.substr(11);
    out_.Line("Export file created by EXPORT:V10.02.01 via conventional path");
  }

  // Records up to the next section belong to this owner. An empty owner marks statements outside
  // any schema, taken only with FULL=Y.
  void Section(const std::string& owner) {
    owner_ = owner;
    // TABLES without FROMUSER takes the tables of every owner as they were.
    selected_ = owner.empty() ? full_ : full_ || fromUsers_.empty() || fromUsers_.count(owner) > 0;
    // Looked up with count first, so an owner not named in FROMUSER keeps its own name and adds no
    // entry to the map.
    target_ = map_.count(owner) ? map_[owner] : owner;
    if (!selected_ || owner.empty()) return;
    // PUBLIC gets no schema switch and no recompiling, but selected_ is already set, so its
    // statements still go through Statement.
    if (owner == "PUBLIC") return;
    out_.Line(". importing " + owner + "'s objects into " + target_);
    targets_.insert(target_);
    try {
      // Names without a schema in the statements that follow resolve in the target. A failure here
      // is a warning and the section goes on.
      s_.Run("ALTER SESSION SET CURRENT_SCHEMA = " + QuoteName(target_));
    } catch (const OraError& e) {
      Failed("ALTER SESSION SET CURRENT_SCHEMA = " + QuoteName(target_), e);
    }
  }

  // With TABLES= and no FULL=Y, only table-bound statements whose name field is in the list pass,
  // for an index or grant as for the table itself. The GRANTS, INDEXES and CONSTRAINTS switches
  // apply after that, even under FULL=Y.
  bool Wanted(const std::string& category, const std::string& name) const {
    if (!selected_) return false;
    if (!tables_.empty() && !full_) {
      if (!TableBound(category) || !tables_.count(name)) return false;
    }
    if (category == "GRANT") return grants_;
    if (category == "INDEX") return indexes_;
    if (category == "CONSTRAINT" || category == "REFCONSTRAINT") return constraints_;
    return true;
  }

  void Statement(const std::string& category, const std::string& owner, const std::string& name, const std::string& sql) {
    if (!Wanted(category, name)) {
      // Remembered for the table's rows, which come as separate records: TableStart reads this
      // flag.
      if (category == "TABLE") skipTable_ = true;
      return;
    }
    if (category == "TABLE") skipTable_ = false;
    // The text is rewritten only when the owner really changes and the statement has an owner of
    // its own.
    const std::string text = owner_ == target_ || owner.empty() ? sql : RemapOwner(sql, owner_, target_);
    if (show_) {
      out_.Line(" \"" + text + "\"");
      return;
    }
    try {
      s_.Run(text);
      // Each statement is committed by itself, so a later failure does not undo it.
      s_.session().commit();
    } catch (const OraError& e) {
      s_.session().rollback();
      const bool exists = kExists.count(e.code()) > 0;
      // Returns before skipTable_ is set, so with IGNORE=Y the rows are loaded into the table that
      // was already there, and no warning is counted.
      if (exists && ignore_) return;
      if (exists) {
        out_.Line("IMP-00015: following statement failed because the object already exists:");
        out_.Line(" \"" + text + "\"");
        warnings_ = true;
      } else {
        Failed(text, e);
      }
      // Without IGNORE=Y, or after another error, the rows of this table are passed over.
      if (category == "TABLE") skipTable_ = true;
    }
  }

  void Failed(const std::string& text, const OraError& e) {
    out_.Line("IMP-00017: following statement failed with ORACLE error " + std::to_string(e.code()) + ":");
    out_.Line(" \"" + text + "\"");
    out_.Line("IMP-00003: ORACLE error " + std::to_string(e.code()) + " encountered");
    out_.Line(e.what());
    warnings_ = true;
  }

  // Resets the per-table state and builds the INSERT once for all rows. When the table is not to
  // be loaded, loading_ stays false and both Row and TableEnd do nothing.
  void TableStart(const std::vector<std::string>& f) {
    table_ = f.at(1);
    loading_ = selected_ && rows_ && !show_ && !skipTable_ && (tables_.empty() || full_ || tables_.count(table_));
    count_ = 0;
    dots_ = false;
    refused_ = false;
    if (!loading_) return;
    std::string cols, marks;
    types_.clear();
    // From field 2 on, the fields are pairs of column name and type number, so i / 2 numbers the
    // binds from 1: i = 2 gives :1, i = 4 gives :2. The condition i + 1 < size leaves out a name
    // without a type.
    for (size_t i = 2; i + 1 < f.size(); i += 2) {
      cols += (cols.empty() ? "" : ", ") + QuoteName(f[i]);
      marks += (marks.empty() ? ":" : ", :") + std::to_string(i / 2);
      types_.push_back(static_cast<OraType>(std::stoi(f[i + 1])));
    }
    insert_ = "INSERT INTO " + QuoteName(target_) + "." + QuoteName(table_) + " (" + cols + ") VALUES (" + marks + ")";
  }

  // Rows go to the database as array inserts of up to BUFFER bytes (and
  // BUFFER/100 rows), each batch one call; COMMIT=Y commits after each.
  void Row(std::vector<Value>& values) {
    if (!loading_ || refused_) return;
    std::vector<Param> set(values.size());
    for (size_t i = 0; i < values.size(); ++i) {
      // The size has to be read before the value is moved out on the next line.
      batchBytes_ += values[i].raw().size();
      set[i].value = std::move(values[i]);
      set[i].type = i < types_.size() ? types_[i] : OraType::Varchar2;
      set[i].direction = ParamDirection::In;
    }
    batch_.push_back(std::move(set));
    // Checked after the row is added, so an array can pass BUFFER by part of its last row, and a
    // row larger than BUFFER still goes out.
    if (static_cast<long>(batch_.size()) >= commitEvery_ || static_cast<long>(batchBytes_) >= buffer_) Flush();
  }

  // A row the database refuses is reported in its place and the rows after
  // it go on, one by one for the rest of that array (a table that refuses
  // many rows does not pay for an array per row).
  void Flush() {
    // The batch is taken over and the counters reset before the database call, so an error cannot
    // leave rows behind to be sent twice.
    std::vector<std::vector<Param>> sets = std::move(batch_);
    batch_.clear();
    batchBytes_ = 0;
    if (sets.empty()) return;
    size_t done = 0;
    try {
      server::executeArray(s_.session(), insert_, sets, done);
      for (size_t i = 0; i < done; ++i) Imported();
    } catch (const OraError& e) {
      // After an error, done is the number of rows that went in, and so also the index of the
      // refused one.
      for (size_t i = 0; i < done; ++i) Imported();
      // Leaves before the single-row loop, which would only meet the same error for each remaining
      // row. What went in before is committed by TableEnd.
      if (kRefusesEveryRow.count(e.code())) return Refused(e);
      Rejected(e);
      // With five rows and done = 2, rows 0 and 1 are counted, row 2 is reported above, and rows 3
      // and 4 are sent singly.
      for (size_t i = done + 1; i < sets.size(); ++i) {
        try {
          s_.session().execute(insert_, sets[i]);
          Imported();
        } catch (const OraError& row) {
          Rejected(row);
        }
      }
    }
    if (commit_) s_.session().commit();
  }

  void Rejected(const OraError& e) {
    out_.Line("IMP-00019: row rejected due to ORACLE error " + std::to_string(e.code()));
    out_.Line("IMP-00003: ORACLE error " + std::to_string(e.code()) + " encountered");
    out_.Line(e.what());
    warnings_ = true;
  }

  // The table takes none of its rows: said once, and the rest are passed
  // over. (Oracle's imp says IMP-00058 with the error here, as far as we
  // know; where it places the table's line around it is not known to us.)
  void Refused(const OraError& e) {
    out_.Line("IMP-00058: ORACLE error " + std::to_string(e.code()) + " encountered");
    out_.Line(e.what());
    warnings_ = true;
    refused_ = true;
  }

  // FEEDBACK=100 prints a dot at rows 100 and 200 of 250. The test for > 0 also guards the modulo
  // against zero. The first dot of a table starts a new line, which TableEnd closes.
  void Imported() {
    ++count_;
    if (feedback_ > 0 && count_ % feedback_ == 0) {
      if (!dots_) out_.Line();
      out_.Text(".");
      dots_ = true;
    }
  }

  void TableEnd() {
    if (!loading_) return;
    // Sends the last, partly filled array; it must come before the commit and before count_ is
    // printed. For a refused table the batch is empty, and the line shows the rows taken until
    // then.
    Flush();
    s_.session().commit();
    if (dots_) out_.Line();
    out_.Line(". . importing table " + Padded("\"" + table_ + "\"", 32) + Padded(std::to_string(count_), 10) +
              " rows imported");
    loading_ = false;
    SlowDownForTests();
  }

  // Units created before what they call compile again at the end.
  void Recompile() {
    for (const auto& owner : targets_) {
      // The second pass asks again for what is still invalid: a unit that failed because it uses a
      // later one in the list can compile once that one has.
      for (int pass = 0; pass < 2; ++pass) {
        auto invalid = s_.Rows("SELECT OBJECT_TYPE, OBJECT_NAME FROM ALL_OBJECTS WHERE OWNER = :1 AND STATUS = "
                               "'INVALID' ORDER BY OBJECT_TYPE, OBJECT_NAME",
                               {owner});
        for (const auto& o : invalid) {
          std::string type = o[0], body;
          if (type == "PACKAGE BODY" || type == "TYPE BODY") {
            // PACKAGE BODY becomes ALTER PACKAGE ... COMPILE BODY, since the statement names the
            // package and not its body.
            type = type.substr(0, type.find(' '));
            body = " BODY";
          }
          if (type != "VIEW" && type != "PROCEDURE" && type != "FUNCTION" && type != "PACKAGE" && type != "TRIGGER" &&
              type != "TYPE")
            continue;
          try {
            // A view compiles when it is next used.
            if (type == "VIEW")
              s_.Rows("SELECT * FROM " + QuoteName(owner) + "." + QuoteName(o[1]) + " WHERE 1 = 0");
            else
              s_.Run("ALTER " + type + " " + QuoteName(owner) + "." + QuoteName(o[1]) + " COMPILE" + body);
          } catch (const OraError&) {
            // Left invalid, as it was in the source database.
          }
        }
      }
    }
  }

  UtilityOutput& out_;
  UtilitySession& s_;
  bool full_, rows_, grants_, constraints_, indexes_, commit_, ignore_, show_;
  long feedback_, buffer_, commitEvery_;
  std::set<std::string> fromUsers_, tables_, targets_;
  std::map<std::string, std::string> map_;
  std::string createdBy_, owner_, target_, table_, insert_;
  bool selected_ = false, skipTable_ = false, loading_ = false, dots_ = false, warnings_ = false, refused_ = false;
  long count_ = 0;
  std::vector<OraType> types_;
  std::vector<std::vector<Param>> batch_;
  size_t batchBytes_ = 0;
};

// Used as the return value on the failing paths of RunImport, so the closing line and status 1 go
// together.
int Unsuccessful(UtilityOutput& out) {
  out.Line("IMP-00000: Import terminated unsuccessfully");
  return 1;
}

}  // namespace

int RunImport(int argc, char** argv) {
  UtilityOutput out;
  // Help needs no logon.
  if (AskedForHelp(argc, argv)) return PrintHelp(out, "Import", ImportHelp());
  UtilityParams params(kImportKeys);
  std::string error;
  if (!params.Load(argc, argv, &error)) {
    out.Line(error);
    out.Line("IMP-00022: failed to process parameters, type 'IMP HELP=Y' for help");
    return Unsuccessful(out);
  }
  // Asked a second time because HELP=Y is known only once the parameters are loaded.
  if (AskedForHelp(argc, argv, &params)) return PrintHelp(out, "Import", ImportHelp());
  if (params.Has("LOG")) out.OpenLog(params.Get("LOG"));
  out.Line();
  out.Line(ReleaseLine("Import"));
  out.Line();

  std::unique_ptr<UtilitySession> session;
  try {
    // Built inside the try to report a failed logon, but held by a pointer declared outside it, as
    // the session is needed until the end.
    session = std::make_unique<UtilitySession>(ParseUserId(params.Get("USERID")));
  } catch (const OraError& e) {
    out.Line("IMP-00058: ORACLE error " + std::to_string(e.code()) + " encountered");
    out.Line(e.what());
    return Unsuccessful(out);
  }
  out.Line("Connected to: " + session->Banner());
  out.Line();

  if (!params.Flag("FULL", false) && !params.Has("FROMUSER") && !params.Has("TABLES")) {
    out.Line("IMP-00031: Must specify FULL=Y or provide FROMUSER/TOUSER or TABLES arguments");
    return Unsuccessful(out);
  }
  if (params.Has("TOUSER") && !params.Has("FROMUSER")) {
    out.Line("IMP-00035: TOUSER parameter requires FROMUSER parameter");
    return Unsuccessful(out);
  }

  const std::string file = params.Get("FILE", "expdat.dmp");
  DumpReader dump(file);
  // Each problem returns before an Importer exists, so a file that fails the check creates and
  // loads nothing.
  switch (dump.Verify()) {
    case DumpProblem::None: break;
    case DumpProblem::CannotOpen: out.Line("IMP-00002: failed to open " + file + " for read"); return Unsuccessful(out);
    case DumpProblem::NotADump:
      out.Line("IMP-00010: not a valid export file, header failed verification");
      return Unsuccessful(out);
    case DumpProblem::Truncated: out.Line("IMP-00009: abnormal end of export file"); return Unsuccessful(out);
    case DumpProblem::Damaged:
      out.Line("IMP-00404: export file is damaged: its checksum does not match its contents");
      return Unsuccessful(out);
  }
  try {
    Importer imp(params, out, *session);
    imp.Run(dump);
    // Refused statements and rows change only this line; the exit status is 0 with warnings too.
    out.Line(imp.warnings() ? "Import terminated successfully with warnings."
                            : "Import terminated successfully without warnings.");
    return 0;
  } catch (const OraError& e) {
    // An error that the Importer did not handle itself ends the run here. Statements and tables
    // committed before it stay in the database.
    out.Line("IMP-00003: ORACLE error " + std::to_string(e.code()) + " encountered");
    out.Line(e.what());
  } catch (const std::exception& e) {
    out.Line(std::string("IMP-00009: abnormal end of export file: ") + e.what());
  }
  return Unsuccessful(out);
}

}  // namespace tarvik::utilities
