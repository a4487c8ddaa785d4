#include "tools/frm_find_source.h"

#include "core/fillers.h"
#include "core/fonts.h"
#include "core/globals.h"
#include "core/messages.h"
#include "core/runtime_error.h"
#include "platform/ado/command.h"
#include "platform/ado/connection.h"
#include "platform/ado/recordset.h"
#include "platform/ui/controls.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/toolbar.h"
#include "platform/ui/twips.h"
#include "platform/ui/ui_services.h"
#include "tools/open_source.h"

namespace tarvik::tools {

namespace {

// A result column by its header, wherever the user moved it; -1 when gone.
int ColumnOf(const ui::FlexGrid* grid, const QString& header) {
  for (int c = 0; c < grid->cols(); ++c)
    if (grid->textMatrix(0, c) == header) return c;
  return -1;
}

}  // namespace

QString FindSourceQuery() {
  return QStringLiteral(
      "SELECT  A.OWNER,\r\n"
      "        A.NAME,\r\n"
      "        A.TYPE,\r\n"
      "        A.LINE,\r\n"
      "        A.TEXT\r\n"
      "FROM    DBA_SOURCE     A\r\n"
      "WHERE   UPPER(A.TEXT)  LIKE '%' || UPPER(:P_TEXT) || '%'\r\n"
      "ORDER BY 1, 2, 3, 4");
}

frmFindSource::frmFindSource(QWidget* parent) : ToolWindowFrame(QStringLiteral("Find Source"), false, parent) {
  setObjectName(QStringLiteral("frmFindSource"));
  Toolbar->addPlaceholder(QStringLiteral("gap1"), 240);
  Toolbar->addButton(QStringLiteral("refresh"), QStringLiteral("refresh"), ui::tbrDefault, QStringLiteral("refresh"));
  Toolbar->addButton(QStringLiteral("coalesce"), QStringLiteral("apply"), ui::tbrDefault,
                     QStringLiteral("combines all contiguous free extents"));
  Toolbar->setButtonEnabled(QStringLiteral("coalesce"), false);
  Toolbar->addButton(QStringLiteral("screen"), QStringLiteral("screen"), ui::tbrDefault, QStringLiteral("change screen"));
  Toolbar->addPlaceholder(QStringLiteral("gap2"), 240);
  Toolbar->addButton(QStringLiteral("close"), QStringLiteral("close"), ui::tbrDefault, QStringLiteral("close"));

  txtData = new ui::TextBox(this);
  txtData->setObjectName(QStringLiteral("txtData"));

  fgObject = new ui::FlexGrid(fraBorder1);
  fgObject->setObjectName(QStringLiteral("fgObject"));
  fgObject->setEditable(ui::flexEDNone);
  fgObject->setCols(6);
  fgObject->setRows(1);
  fgObject->setFixedRows(1);
  fgObject->setFixedCols(1);
  fgObject->setSelectionMode(ui::flexSelectionByRow);
  fgObject->setRowHeightMin(270);
  fgObject->setColWidthMin(300);
  fgObject->setColWidthMax(6000);
  fgObject->setExtendLastCol(true);
  fgObject->setAllowUserResizing(true);
  fgObject->setExplorerBar(ui::flexExSortAndMove);
  SetPanes(fgObject);
}

void frmFindSource::LayoutToolPanes() {
  const int width = std::min(3600, ui::Twips::width(this) - 4860 - 60);
  ui::Twips::setGeometry(txtData, 4860, 90, std::max(0, width), 300);
  ToolWindowFrame::LayoutToolPanes();
}

void frmFindSource::ApplyToolFonts() { core::ApplyFontSetting(fgObject, core::GridFont); }

bool frmFindSource::DispatchOwnKey(const QString& key) {
  if (key != QLatin1String("screen")) return false;
  OpenSourceObject();
  return true;
}

void frmFindSource::SearchSourceText() {
  const QString text = txtData->text();
  if (text.isEmpty()) return;
  ui::HourglassGuard wait;
  try {
    if (!core::MainConnection) throw core::RuntimeError(core::ErrObjectNotSet);
    ado::Command command;
    command.setActiveConnection(*core::MainConnection);
    command.setCommandType(ado::adCmdText);
    command.setCommandText(FindSourceQuery());
    command.Parameters().Append(
        command.CreateParameter(QStringLiteral("P_TEXT"), ado::adVarChar, ado::adParamInput, 255, text));
    ado::Recordset rs = command.Execute();
    core::FillGridFromRecordset(rs, fgObject, true);
    rs.Close();
    fgObject->autoSize(0, fgObject->cols() - 1);
  } catch (const std::exception& e) {
    core::ShowErrorBox(core::ErrorDescription(e));
  }
}

void frmFindSource::OpenSourceObject() {
  const int r = fgObject->row();
  if (fgObject->rows() <= 1 || r < 1 || r >= fgObject->rows()) return;
  // Read by header: the user may have moved the columns.
  const int owner = ColumnOf(fgObject, QStringLiteral("Owner"));
  const int name = ColumnOf(fgObject, QStringLiteral("Name"));
  const int type = ColumnOf(fgObject, QStringLiteral("Type"));
  const int line = ColumnOf(fgObject, QStringLiteral("Line"));
  if (owner < 0 || name < 0 || type < 0) return;
  const QString objectName = fgObject->textMatrix(r, name);
  if (objectName.isEmpty()) return;
  OpenObjectEditorAt(fgObject->textMatrix(r, owner), objectName, fgObject->textMatrix(r, type),
                     line < 0 ? 0 : fgObject->textMatrix(r, line).toInt());
}

}  // namespace tarvik::tools
