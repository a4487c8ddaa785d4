// The debugger window's breakpoints (a double click on the line-number
// column, the server's breakpoint calls, the markers kept in the local
// store) and its watches, read and assigned in the stopped frame.

#include <QString>
#include <utility>

#include "core/localstore.h"
#include "core/messages.h"
#include "core/texthelpers.h"
#include "debugger/debug_blocks.h"
#include "debugger/debug_values.h"
#include "debugger/frm_plsql_debuger.h"
#include "platform/oo4o/oo4o.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/flexgrid_data.h"
#include "platform/ui/tab_strip.h"

namespace tarvik::debugger {

// ---- breakpoints -------------------------------------------------------------

void frmPLSQLDebuger::fgScript_DblClick(int index, int row, int col) {
  if (index <= 1 || index > ScriptGridCount() || col != 1 || row < 0) return;
  ui::FlexGrid* grid = scripts_[size_t(index - 1)];
  if (row >= grid->rows()) return;
  const int line = row + 1;
  const int ns = tabScript_->tabTag(index).toInt();
  const QString key = tabScript_->keyAt(index);
  const int dot = int(key.indexOf('.'));
  const int at = int(key.indexOf('@'));
  const QString owner = key.left(dot);
  const QString name = key.mid(dot + 1, at - dot - 1);
  const QString dblink = key.mid(at + 1);
  const QString marker = grid->textMatrix(row, 1);
  if (!marker.isEmpty()) ClearLineBreakpoint(ns, name, owner, dblink, line, marker.toInt());
  else SetLineBreakpoint(ns, name, owner, dblink, line);
}

bool frmPLSQLDebuger::SetServerBreakpoint(int ns, const QString& name, const QString& owner, const QString& dblink,
                                          int line, int& number) {
  try {
    CallBinds b(control_);
    b.in("P_NAMEspace", ns, oo4o::ORATYPE_NUMBER);
    b.in("P_NAME", name, oo4o::ORATYPE_VARCHAR2);
    b.in("P_OWNER", owner, oo4o::ORATYPE_VARCHAR2);
    b.in("p_dblink", dblink, oo4o::ORATYPE_VARCHAR2);
    b.out("p_rst", oo4o::ORATYPE_NUMBER);
    b.in("p_line", line, oo4o::ORATYPE_NUMBER);
    b.out("p_breakpoint", oo4o::ORATYPE_NUMBER);
    control_->ExecuteSQL(SetBreakpointBlock());
    switch (small(b["p_rst"])) {
      case 0: number = small(b["p_breakpoint"]); return true;
      case 12: core::ShowNoticeBox(QStringLiteral("Can't set a breakpoint at that line")); return false;
      case 16: core::ShowNoticeBox(QStringLiteral("No such program unit exists")); return false;
      default: return false;
    }
  } catch (const std::exception& e) {
    core::ShowErrorBox(QString::fromUtf8(e.what()));
    return false;
  }
}

bool frmPLSQLDebuger::DeleteServerBreakpoint(int number) {
  try {
    CallBinds b(control_);
    b.out("p_rst", oo4o::ORATYPE_NUMBER);
    b.in("p_breakpoint", number, oo4o::ORATYPE_NUMBER);
    control_->ExecuteSQL(DeleteBreakpointBlock());
    switch (small(b["p_rst"])) {
      case 0: return true;
      case 13: core::ShowNoticeBox(QStringLiteral("No such breakpoint exists")); break;
      case 14: core::ShowNoticeBox(QStringLiteral("Breakpoint was already deleted")); break;
      case 15: core::ShowNoticeBox(QStringLiteral("The program unit was redefined since the breakpoint was set")); break;
      default: break;
    }
    return false;
  } catch (const std::exception& e) {
    core::ShowErrorBox(QString::fromUtf8(e.what()));
    return false;
  }
}

bool frmPLSQLDebuger::SetLineBreakpoint(int ns, const QString& name, const QString& owner, const QString& dblink,
                                        int line) {
  int number = 0;
  if (!SetServerBreakpoint(ns, name, owner, dblink, line, number)) return false;
  StoredBreakpoint row{controlAudsid_, number, ns, name, owner, dblink, line};
  try {
    if (!store_) throw std::runtime_error("Object variable or With block variable not set");
    long changed = 0;
    store_->Execute(UpdateBreakpointRow(row), &changed);
    if (changed == 0) store_->Execute(InsertBreakpointRow(row));
  } catch (const std::exception& e) {
    // the server keeps the breakpoint; only its memory across runs is lost
    core::ShowErrorBox(QString::fromUtf8(e.what()));
  }
  if (ui::FlexGrid* g = unitGrid(unitKey(owner, name, dblink)); g && line - 1 < g->rows()) {
    g->setCellPicture(line - 1, 1, BreakpointPicture(), ui::flexAlignCenterCenter);
    g->setTextMatrix(line - 1, 1, QString::number(number));
  }
  return true;
}

bool frmPLSQLDebuger::ClearLineBreakpoint(int ns, const QString& name, const QString& owner, const QString& dblink,
                                          int line, int number) {
  if (!DeleteServerBreakpoint(number)) return false;
  try {
    if (!store_) throw std::runtime_error("Object variable or With block variable not set");
    store_->Execute(DeleteBreakpointRow(StoredBreakpoint{controlAudsid_, number, ns, name, owner, dblink, line}));
  } catch (const std::exception& e) {
    core::ShowErrorBox(QString::fromUtf8(e.what()));
  }
  if (ui::FlexGrid* g = unitGrid(unitKey(owner, name, dblink)); g && line - 1 < g->rows()) {
    g->setCellPicture(line - 1, 1, QPixmap(), ui::flexAlignCenterCenter);
    g->setTextMatrix(line - 1, 1, QString());
  }
  return true;
}

bool frmPLSQLDebuger::RestoreBreakpointMarkers(int ns, const QString& name, const QString& owner,
                                               const QString& dblink) {
  if (!store_) return false;
  try {
    ado::Recordset rs =
        store_->Execute(SelectBreakpointRows(StoredBreakpoint{controlAudsid_, 0, ns, name, owner, dblink, 0}));
    ui::FlexGrid* g = unitGrid(unitKey(owner, name, dblink));
    for (; !rs.Eof(); rs.MoveNext()) {
      const int line = rs.Fields("Line").Value().toInt();
      if (!g || line < 1 || line > g->rows()) {
        rs.Close();
        throw std::runtime_error("Subscript out of range");
      }
      g->setCellPicture(line - 1, 1, BreakpointPicture(), ui::flexAlignCenterCenter);
      g->setTextMatrix(line - 1, 1, rs.Fields("Breakpoint").Value().toString());
    }
    rs.Close();
    return true;
  } catch (const std::exception& e) {
    core::ShowErrorBox(QString::fromUtf8(e.what()));
    return false;
  }
}

// ---- watches -------------------------------------------------------------------

bool frmPLSQLDebuger::RefreshWatchValues() { return ReadWatchRows(1, fgVariable_->rows() - 1); }

bool frmPLSQLDebuger::ReadWatchValue(int row) { return ReadWatchRows(row, row); }

// The binds are made once for all the rows: a step reads every watch.
bool frmPLSQLDebuger::ReadWatchRows(int first, int last) {
  if (!control_) return false;
  try {
    CallBinds b(control_);
    b.out("p_rst", oo4o::ORATYPE_NUMBER);
    b.in("p_variable_name", QVariant(), oo4o::ORATYPE_VARCHAR2);
    b.out("p_scalar_value", oo4o::ORATYPE_VARCHAR2);
    for (int r = first; r <= last; ++r) {
      const QString name = fgVariable_->textMatrix(r, 0);
      if (name.isEmpty()) continue;
      control_->Parameters()["p_variable_name"].setValue(name);
      control_->ExecuteSQL(GetValueBlock());
      fgVariable_->setTextMatrix(r, 1, small(b["p_rst"]) == 0 ? b["p_scalar_value"].toString() : QString());
    }
    return true;
  } catch (const std::exception& e) {
    core::ShowErrorBox(QString::fromUtf8(e.what()));
    return false;
  }
}

bool frmPLSQLDebuger::AssignWatchValue(int row) {
  if (!control_) return false;
  try {
    CallBinds b(control_);
    b.out("p_rst", oo4o::ORATYPE_NUMBER);
    b.in("p_assignment", WatchAssignment(fgVariable_->textMatrix(row, 0), fgVariable_->textMatrix(row, 1)),
         oo4o::ORATYPE_VARCHAR2);
    control_->ExecuteSQL(SetValueBlock());
    const int rst = small(b["p_rst"]);
    if (rst == 0) return true;
    static const std::pair<int, const char*> kNotices[] = {
        {1, "no such frame"},
        {2, "debuginfo missing"},
        {3, "no such var/parm"},
        {4, "debuginfo garbled"},
        {5, "Constraint violation!"},
        {6, "Constraint violation! (object is 'not null')"},
        {7, "Value is not a scalar!"},
        {8, "Unknown error! (8)"},
        {11, "The assignment statement does not resolve to a scalar!"},
        {18, "Can't get/set an entire collection at once"},
        {19, "illegal collection index (V8)"},
        {32, "value is null"},
        {40, "collection is atomically null (V8)"}};
    QString notice = QStringLiteral("Unknown error!");
    for (const auto& [code, text] : kNotices)
      if (code == rst) notice = QString::fromUtf8(text);
    core::ShowNoticeBox(notice);
    return false;
  } catch (const std::exception& e) {
    core::ShowErrorBox(QString::fromUtf8(e.what()));
    return false;
  }
}

}  // namespace tarvik::debugger
