#include "tools/frm_session_lists.h"

#include <QResizeEvent>

#include "core/fillers.h"
#include "core/texthelpers.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/twips.h"

namespace tarvik::tools {

SessionListWindow::SessionListWindow(const QString& caption, const QString& query, const QString& header,
                                     QWidget* parent)
    : QWidget(parent) {
  setWindowTitle(caption);
  // Free-standing, above every other window, without a maximise button.
  setWindowFlags(Qt::Window | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
  ui::Twips::resize(this, 3780, 4395);
  fg = new ui::FlexGrid(this);
  fg->setObjectName(QStringLiteral("fg"));
  fg->setEditable(ui::flexEDNone);
  fg->setCols(2);
  fg->setRows(1);
  fg->setFixedRows(1);
  fg->setFixedCols(1);
  fg->setColWidth(0, 150);
  fg->setColWidth(1, 1200);
  fg->setTextMatrix(0, 1, header);
  fg->setExtendLastCol(true);
  fg->setSelectionMode(ui::flexSelectionByRow);
  fg->setGridLines(false);
  fg->setRowHeightMin(270);
  core::FillGridRowsFromQuery(query, fg, 1, 1);
  core::CenterForm(this);
  fg->setGeometry(rect());
}

void SessionListWindow::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  if (!isMinimized()) fg->setGeometry(rect());
}

frmSessionPriv::frmSessionPriv(QWidget* parent)
    : SessionListWindow(QStringLiteral("Session System Privilege"), QStringLiteral("SELECT * FROM SESSION_PRIVS"),
                        QStringLiteral("System privilege"), parent) {
  setObjectName(QStringLiteral("frmSessionPriv"));
}

frmSessionRole::frmSessionRole(QWidget* parent)
    : SessionListWindow(QStringLiteral("Session Role Privilege"), QStringLiteral("SELECT * FROM SESSION_ROLES"),
                        QStringLiteral("Role privilege"), parent) {
  setObjectName(QStringLiteral("frmSessionRole"));
}

}  // namespace tarvik::tools
