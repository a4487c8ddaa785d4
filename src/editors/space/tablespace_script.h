#pragma once
// The tablespace editor's scripts, built from a plain copy of the window's
// fields and data-file rows by pure functions, and its dictionary queries.

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

#include "editors/framework/script_state.h"

namespace tarvik::editors {

// One row of the data-file grid (columns 1 to 6) with its marker, each cell
// with its loaded value (the twin's; empty, or "0" for a check box, in an
// added row). A check box's cell is its value as a number.
struct DataFileRow {
  QString marker;  // the RowState in column 0
  ScriptField file, size, next, max;
  ScriptField autoextend, online;
};

// The fields as shown and as loaded; a check box's text is its value as a
// number ("1" ticked) and its Tag as the box kept it.
struct TablespaceState {
  ScriptField name, type, tablespaceGroup, blockSize, uniformSize, minExtent;
  ScriptField initialExtent, nextExtent, minExtents, maxExtents, pctIncrease;
  ScriptField bigFile, dictionary, local, autoallocate, uniform, segmentSpace, retention;
  ScriptField logging, online, forceLogging, flashback, compress;
  std::vector<DataFileRow> files;
};

// The CREATE TABLESPACE script of the state (no closing ";").
BuiltScript BuildCreateTablespaceScript(const TablespaceState& state);
// The ALTER TABLESPACE and ALTER DATABASE statements of the differences
// from the loaded values, each ending ";" CR LF; empty when nothing changed.
BuiltScript BuildAlterTablespaceScript(const TablespaceState& state);

// The load's queries, by server version, with the link suffix after every
// view; the binds are :P_TABLESPACE_NAME (and :P_TABLESPACE_NAME2).
QString TablespaceQuery(double version, const QString& linkSuffix);
QString DataFileQuery(double version, const QString& linkSuffix);
QString FreeExtentQuery(const QString& linkSuffix);

}  // namespace tarvik::editors
