#pragma once
// The statements the monitors send, and the grid filler that writes each
// value under the column whose header names its field (so columns the user
// moved keep their data).

#include <QString>

#include <functional>

namespace tarvik::ado {
class Recordset;
}
namespace tarvik::ui {
class FlexGrid;
}

namespace tarvik::monitors {

extern const QString kSessionQuery;
extern const QString kBindCaptureQuery;
extern const QString kLockQuery;

// The open cursors of a session, in the form of the server's release.
QString SessionCursorQuery(double oracleVersion);
// The cursors of the session with this SID for the locked-object monitor.
QString LockCursorQuery(long long sid);
// The distinct values of a filter column ("Machine" reads MACHINE).
QString FilterValuesQuery(const QString& item, bool backgroundDown);
// "ALTER SYSTEM KILL SESSION 'sid,serial'".
QString KillStatement(const QString& sid, const QString& serial);

// Writes the records under the grid's headers from column `firstCol` on
// (column 0 gets the unchanged row marker when `firstCol` is 1). The header,
// column types and alignments are rebuilt only when the number of columns
// changes. Returns the rows added. `perRow` (may be null) sees each new row.
int FillRowsByHeader(ado::Recordset& rs, ui::FlexGrid* grid, int firstCol,
                     const std::function<void(int row)>& perRow = {});

}  // namespace tarvik::monitors
