#pragma once
// The table's CREATE and ALTER scripts, built from the editor's state: each
// field and each grid cell as its text with its loaded value (the field's
// Tag, the cell of the grid's twin). The window hands its state over
// (frmTable::ScriptState), so a test can build a script from any state it
// sets up.
//
// Scripts are lines joined by CR LF, grouped under comment headers; every
// statement ends with ";" directly followed by CR LF, where apply cuts it.

#include <QString>

#include "core/script_lines.h"
#include "editors/framework/script_state.h"

namespace tarvik::editors {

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
  ScriptGrid columns, constraints, indexes;
  ScriptGrid privileges;  // as the editors' shared grant builders read it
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
QString Name(const ScriptGrid& grid, int row, int col);
// The same for a list of names joined by commas.
QString NameList(const ScriptGrid& grid, int row, int col);
// A list of names the user typed, joined by commas: each checked as
// TypedIdent checks a name (throws with what is wrong), blanks kept.
QString TypedNameList(const QString& typed);
// An owner and a dot before a name, nothing for the logged-on user, an
// empty owner and PUBLIC; a loaded owner quoted where it needs.
QString OwnerPrefix(const ScriptGrid& grid, int row, int col);
bool Deleted(const ScriptGrid& grid, int row);

// The attribute lines of one index row in the indent of its statement.
enum class IndexClause { OrganizationIndex, UsingIndex, CreateIndex };
QString IndexAttributeLines(const ScriptGrid& indexes, int row, IndexClause clause);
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
