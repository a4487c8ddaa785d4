#pragma once
// The PL/SQL blocks and statements the debugger window sends, as pure
// functions of what they need: the DBMS_DEBUG calls on its two sessions,
// the source query on the main connection and the local store's
// breakpoint rows.

#include <QString>
#include <QStringList>

namespace tarvik::debugger {

// Lines each followed by one LF, the last one too.
QString JoinLines(const QStringList& lines);

QString InitializeBlock();
QString AttachBlock();
QString SynchronizeBlock();
QString ContinueBlock();
QString BacktraceBlock();
QString SetBreakpointBlock();
QString DeleteBreakpointBlock();
// The frame search for a watch: reading walks frames 0..99 up to the first
// that answers; assigning goes on to a caller only while a frame does not
// know the name (or may not be looked into).
QString GetValueBlock();
QString SetValueBlock();
// "name := 'value';" with the value's apostrophes doubled.
QString WatchAssignment(const QString& name, const QString& value);

// The unit's source lines, in line order; a type shows its body only.
QString UnitSourceQuery(const QString& linkSuffix);

// The local store's Breakpoint rows of one window (`sid`); texts quoted
// with their apostrophes doubled.
struct StoredBreakpoint {
  qint64 sid = 0;
  int number = 0;
  int ns = 0;
  QString name, owner, dblink;
  int line = 0;
};
QString UpdateBreakpointRow(const StoredBreakpoint& b);
QString InsertBreakpointRow(const StoredBreakpoint& b);
QString DeleteBreakpointRow(const StoredBreakpoint& b);
QString SelectBreakpointRows(const StoredBreakpoint& unit);
QString DeleteWindowBreakpoints(qint64 sid);

}  // namespace tarvik::debugger
