/*
 * Builds the help screens of exp and imp and decides whether one was asked for. ExportHelp and
 * ImportHelp hand their entries and column widths to Help, which lays them out as a header, a
 * two-column table and a single-column list. The result is plain text, which PrintHelp writes
 * between the release line and the closing line. AskedForHelp can run before any parameters are
 * read, since its params pointer may be null.
 */
#include "utilities/help.h"

#include <vector>

#include "utilities/utility_params.h"
#include "utilities/utility_session.h"

namespace tarvik::utilities {

namespace {

struct Entry {
  const char* keyword;
  const char* description;
};

// Column widths of the two-column table and of the list under it.
struct Layout {
  // The first three widths belong to the table, whose right half starts at keyword + description;
  // single is the keyword width in the list below. The right description is last on its line and
  // needs none.
  size_t keyword, description, rightKeyword, single;
};

// Fills on the right. Text that reaches or passes the width still gets one space, so neighbouring
// columns never run together, though the rest of that line then shifts.
std::string Padded(const std::string& s, size_t width) {
  return s.size() >= width ? s + " " : s + std::string(width - s.size(), ' ');
}

std::string RightTrimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

std::string Help(const std::string& program, const std::string& example, const std::vector<Entry>& left,
                 const std::vector<Entry>& right, const std::vector<Entry>& singles, const Layout& w) {
  std::string text = "Enter " + program + " followed by keywords, on the command line or in a\n" +
                     "parameter file (PARFILE):\n\n" + "     Format:  " + program +
                     " KEYWORD=value or KEYWORD=(value1,value2,...,valueN)\n" + "     Example: " + program + " " +
                     example + "\n\n";
  text += Padded("Keyword", w.keyword) + Padded("Description (Default)", w.description) +
          Padded("Keyword", w.rightKeyword) + "Description (Default)\n";
  text += std::string(74, '-') + "\n";
  // Runs to the end of the longer column. Export has 10 entries on the left and 9 on the right, so
  // its last line has a left half only.
  for (size_t i = 0; i < left.size() || i < right.size(); ++i) {
    std::string line;
    // When the left column runs out, blanks of the same total width keep the right one in place.
    if (i < left.size()) line = Padded(left[i].keyword, w.keyword) + Padded(left[i].description, w.description);
    else line = std::string(w.keyword + w.description, ' ');
    if (i < right.size()) line += Padded(right[i].keyword, w.rightKeyword) + right[i].description;
    // Trimming drops the padding that a line without a right entry would end with.
    text += RightTrimmed(line) + "\n";
  }
  text += "\n";
  for (const Entry& e : singles) text += Padded(e.keyword, w.single) + e.description + "\n";
  return text;
}

}  // namespace

// Starts at 1 to pass over the program name. The match on --help is exact and works at any
// position.
bool AskedForHelp(int argc, char** argv, const UtilityParams* params) {
  for (int i = 1; i < argc; ++i)
    if (std::string(argv[i]) == "--help") return true;
  return params && params->Flag("HELP", false);
}

// Width 11 fits CONSISTENT (10) and a space, 13 fits RECORDLENGTH (12) and a space. A longer
// keyword needs a wider column here.
std::string ExportHelp() {
  return Help("EXP", "SCOTT/TIGER@ORCL GRANTS=Y TABLES=(EMP,DEPT)",
              {{"USERID", "username/password"},
               {"BUFFER", "size of data buffer"},
               {"FILE", "output file (expdat.dmp)"},
               {"COMPRESS", "import into one extent (Y)"},
               {"GRANTS", "export grants (Y)"},
               {"INDEXES", "export indexes (Y)"},
               {"DIRECT", "direct path (N)"},
               {"LOG", "log file of screen output"},
               {"ROWS", "export data rows (Y)"},
               {"CONSISTENT", "cross-table consistency(N)"}},
              {{"FULL", "export entire file (N)"},
               {"OWNER", "list of owner usernames"},
               {"TABLES", "list of table names"},
               {"RECORDLENGTH", "length of IO record"},
               {"RECORD", "track incr. export (Y)"},
               {"TRIGGERS", "export triggers (Y)"},
               {"STATISTICS", "analyze objects (ESTIMATE)"},
               {"PARFILE", "parameter filename"},
               {"CONSTRAINTS", "export constraints (Y)"}},
              {{"FEEDBACK", "display progress every x rows (0)"},
               {"QUERY", "select clause used to export a subset of a table"},
               {"TABLESPACES", "list of tablespaces to export"}},
              {11, 27, 13, 21});
}

// Width 28 comes from the longest left description, "just list file contents (N)", at 27
// characters plus a space.
std::string ImportHelp() {
  return Help("IMP", "SCOTT/TIGER@ORCL IGNORE=Y TABLES=(EMP,DEPT)",
              {{"USERID", "username/password"},
               {"BUFFER", "size of data buffer"},
               {"FILE", "input file (expdat.dmp)"},
               {"SHOW", "just list file contents (N)"},
               {"IGNORE", "ignore create errors (N)"},
               {"GRANTS", "import grants (Y)"},
               {"INDEXES", "import indexes (Y)"},
               {"ROWS", "import data rows (Y)"},
               {"LOG", "log file of screen output"}},
              {{"FULL", "import entire file (N)"},
               {"FROMUSER", "list of owner usernames"},
               {"TOUSER", "list of usernames"},
               {"TABLES", "list of table names"},
               {"RECORDLENGTH", "length of IO record"},
               {"COMMIT", "commit array insert (N)"},
               {"PARFILE", "parameter filename"},
               {"CONSTRAINTS", "import constraints (Y)"}},
              {{"DESTROY", "overwrite tablespace data file (N)"},
               {"FEEDBACK", "display progress every x rows(0)"},
               {"STATISTICS", "import precomputed statistics (always)"}},
              {9, 28, 13, 23});
}

int PrintHelp(UtilityOutput& out, const std::string& utility, const std::string& text) {
  out.Line();
  out.Line(ReleaseLine(utility));
  out.Line();
  // The text already ends in a newline, hence Text and not Line.
  out.Text(text);
  out.Line();
  out.Line(utility + " terminated successfully without warnings.");
  return 0;
}

}  // namespace tarvik::utilities
