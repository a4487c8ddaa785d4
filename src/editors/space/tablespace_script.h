#pragma once
// The tablespace editor's scripts, built from a plain copy of the window's
// fields and data-file rows by pure functions, and its dictionary queries.

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace tarvik::editors {

// One row of the data-file grid (columns 1 to 6) with its marker, and the
// same row as loaded (the twin's cells; empty for an added row).
struct DataFileRow {
  QString marker;  // the RowState in column 0
  QString file, size, next, max;
  int autoextend = 0, online = 0;
  QString loadedFile, loadedSize, loadedNext, loadedMax;
  int loadedAutoextend = 0, loadedOnline = 0;
};

// A text field: what it shows and its Tag.
struct TextField {
  QString text, tag;
  bool changed() const { return text != tag; }
};
// A check box: its value (1 ticked) and its Tag ("0" or "1").
struct CheckField {
  int value = 0;
  QString tag;
};

struct TablespaceState {
  TextField name, type, tablespaceGroup, blockSize, uniformSize, minExtent;
  TextField initialExtent, nextExtent, minExtents, maxExtents, pctIncrease;
  CheckField bigFile, dictionary, local, autoallocate, uniform, segmentSpace, retention;
  CheckField logging, online, forceLogging, flashback, compress;
  std::vector<DataFileRow> files;
};

// A builder's outcome: the script, or the notice that stopped it.
struct TablespaceScript {
  bool ok = false;
  QString text;
  QString notice;
};

// The CREATE TABLESPACE script of the state (no closing ";").
TablespaceScript BuildCreateTablespaceScript(const TablespaceState& state);
// The ALTER TABLESPACE and ALTER DATABASE statements of the differences
// from the loaded values, each ending ";" CR LF; empty when nothing changed.
TablespaceScript BuildAlterTablespaceScript(const TablespaceState& state);

// The load's queries, by server version, with the link suffix after every
// view; the binds are :P_TABLESPACE_NAME (and :P_TABLESPACE_NAME2).
QString TablespaceQuery(double version, const QString& linkSuffix);
QString DataFileQuery(double version, const QString& linkSuffix);
QString FreeExtentQuery(const QString& linkSuffix);

}  // namespace tarvik::editors
