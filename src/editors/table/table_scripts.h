#pragma once
// The table's CREATE and ALTER scripts, built from the editor's state: each
// field and each grid cell as its text with its loaded value (the field's
// Tag, the cell of the grid's twin). The window hands its state over
// (frmTable::ScriptState), so a test can build a script from any state it
// sets up.
//
// Scripts are lines joined by CR LF, grouped under comment headers; every
// statement ends with ";" directly followed by CR LF, where apply cuts it.

#include <QList>
#include <QString>

#include "core/script_lines.h"
#include "editors/framework/script_state.h"

namespace tarvik::ui {
class FlexGridData;
}

namespace tarvik::editors {

// One row of a grid: each cell's text with the text of its twin's cell as
// the loaded value (empty in a row the user added).
struct TableRow {
  QString marker;        // column 0: the row's state (core::RowState...)
  bool deleted = false;  // the user deleted it (the grid hides it)
  bool loaded = false;   // the load brought it: its twin's marker is unchanged
  QList<ScriptField> cells;  // by column; cells[0] is the marker
};

// A grid as the builders read it: its rows by their numbers in the grid,
// row 0 the header.
class TableGrid {
 public:
  TableGrid() : rows_(1) {}
  // The grid beside its twin, as the window holds them.
  TableGrid(const ui::FlexGridData& grid, const ui::FlexGridData& twin);
  int rows() const { return int(rows_.size()); }
  const TableRow& row(int r) const { return rows_.at(r); }
  // A cell as typed (an empty one past the row's cells) and as loaded.
  ScriptField cell(int r, int c) const;
  QString text(int r, int c) const { return cell(r, c).text; }
  QString loadedText(int r, int c) const { return cell(r, c).tag; }
  // A check box's cell ticked (its leading number not 0), now or as loaded.
  bool ticked(int r, int c) const;
  bool wasTicked(int r, int c) const;
  // A number cell (an index row's link) as a whole number.
  int number(int r, int c) const;
  // Appends a row and returns its number.
  int Append(TableRow row);

 private:
  QList<TableRow> rows_;
};

struct TableScriptState {
  QString target;  // the owner prefix and the table's name
  QString kind;    // a TableKind, or "" while none is chosen
  bool recreate = false;  // DROP TABLE first
  double oracleVersion = 0;
  ScriptField comment, tablespace, pctFree, pctUsed, iniTrans, maxTrans, initialExtent, nextExtent, minExtents,
      maxExtents, pctIncrease, freelists, freelistGroups, bufferPool, pctThreshold, including, cluster,
      clusterColumns;
  int unlimited = 0;
  int logging = 0, compress = 0, cache = 0;
  bool deleteRows = true;  // ON COMMIT DELETE ROWS of a temporary table
  TableGrid columns, constraints, indexes;
  // The privilege grid and its twin, as the editors' shared grant builders read them.
  const ui::FlexGridData* privileges = nullptr;
  const ui::FlexGridData* privilegesBack = nullptr;
};

// The whole CREATE script of the table as edited: the DROP when
// recreating, CREATE TABLE with the kind's clauses, comments, one ALTER
// TABLE ADD per constraint, CREATE INDEX, GRANT; or the notice that
// refuses it. A privilege row left out brings a notice beside the text.
BuiltScript BuildCreateTableScript(const TableScriptState& state);
// The ALTER script of the differences from the loaded state, ending with
// the privilege grid's REVOKE and GRANT statements; empty when nothing
// changed.
BuiltScript BuildAlterTableScript(const TableScriptState& state);

// ---- shared by the two builders ----
namespace script {

using core::kCrLf;

// A name cell as a statement writes it: a loaded row's unchanged name as
// the dictionary spells it (quoted where it needs), a typed one as typed
// once it is one identifier (else it throws saying what is wrong).
QString Name(const TableGrid& grid, int row, int col);
// The same for a list of names joined by commas.
QString NameList(const TableGrid& grid, int row, int col);
// A list of names the user typed, joined by commas: each checked as
// TypedIdent checks a name (throws with what is wrong), blanks kept.
QString TypedNameList(const QString& typed);
// An owner and a dot before a name, nothing for the logged-on user, an
// empty owner and PUBLIC; a loaded owner quoted where it needs.
QString OwnerPrefix(const TableGrid& grid, int row, int col);
bool Deleted(const TableGrid& grid, int row);

// The attribute lines of one index row in the indent of its statement.
enum class IndexClause { OrganizationIndex, UsingIndex, CreateIndex };
QString IndexAttributeLines(const TableGrid& indexes, int row, IndexClause clause);
// The primary key of an index-organized table: its grid row, or 0 when it
// is missing or does not match its index row (kIotKeyNotice refuses then).
int IotPrimaryKey(const TableScriptState& state);
extern const char* const kIotKeyNotice;
// The constraint's ADD statement (an added row, or every row of a create);
// false for a type that is none of the four.
bool AddConstraintStatement(const TableScriptState& state, int row, QString& section);
// The COMMENT ON TABLE statement.
QString TableComment(const TableScriptState& state);
QString ColumnComment(const TableScriptState& state, int row);

}  // namespace script

}  // namespace tarvik::editors
