#include "tools/frm_invalid_object.h"

#include "core/fonts.h"
#include "core/globals.h"
#include "core/messages.h"
#include "core/runtime_error.h"
#include "editors/framework/object_popup.h"
#include "platform/ado/command.h"
#include "platform/ado/connection.h"
#include "platform/ado/recordset.h"
#include "platform/ui/controls.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/icon_registry.h"
#include "platform/ui/list_view.h"
#include "platform/ui/toolbar.h"
#include "platform/ui/twips.h"
#include "tools/object_list.h"
#include "tools/recompile.h"

namespace tarvik::tools {

QString InvalidObjectsQuery() {
  return QStringLiteral(
      "SELECT OWNER, OBJECT_ID, OBJECT_NAME, OBJECT_TYPE, LAST_DDL_TIME \r\n"
      "FROM   ALL_OBJECTS\r\n"
      "WHERE  STATUS = 'INVALID' \r\n"
      "AND    OBJECT_TYPE <> 'SYNONYM' \r\n"
      "AND   (OWNER = ? OR 1 = ?) \r\n"
      "ORDER BY OWNER, OBJECT_TYPE, OBJECT_NAME ");
}

QString CompileErrorsQuery() {
  return QStringLiteral(
      "SELECT LINE, \r\n"
      "       POSITION, \r\n"
      "       TEXT \r\n"
      "FROM   ALL_ERRORS\r\n"
      "WHERE  OWNER = ? \r\n"
      "AND    NAME = ? \r\n"
      "AND    TYPE = ? \r\n"
      "ORDER BY SEQUENCE ");
}

frmInvalidObject::frmInvalidObject(QWidget* parent)
    : ToolWindowFrame(QStringLiteral("Invalid Objects"), true, parent) {
  setObjectName(QStringLiteral("frmInvalidObject"));
  AddRecompileToolbar(Toolbar);

  fraRange = new QWidget(this);
  ui::Twips::resize(fraRange, 3000, 450);
  optRange0 = new ui::OptionButton(QStringLiteral("My Objects"), fraRange);
  optRange0->setObjectName(QStringLiteral("optRange0"));
  ui::Twips::setGeometry(optRange0, 150, 150, 1395, 255);
  optRange1 = new ui::OptionButton(QStringLiteral("All Objects"), fraRange);
  optRange1->setObjectName(QStringLiteral("optRange1"));
  ui::Twips::setGeometry(optRange1, 1590, 150, 1395, 255);
  optRange0->setChecked(true);
  connect(optRange0, &ui::OptionButton::Click, this, [this] { LoadInvalidObjects(); });
  connect(optRange1, &ui::OptionButton::Click, this, [this] { LoadInvalidObjects(); });

  lvwObject = new ui::ListView(fraBorder1);
  lvwObject->setObjectName(QStringLiteral("lvwObject"));
  lvwObject->setSmallIcons(&ui::ImageList1());
  connect(lvwObject, &ui::ListView::MouseDown, this, &frmInvalidObject::lvwObject_MouseDown);
  connect(lvwObject, &ui::ListView::ItemClick, this, &frmInvalidObject::lvwObject_ItemClick);

  fgError = new ui::FlexGrid(fraBorder1);
  fgError->setObjectName(QStringLiteral("fgError"));
  fgError->setCols(3);
  fgError->setFixedRows(0);
  fgError->setFixedCols(0);
  fgError->setRows(0);
  fgError->setColWidth(0, 600);
  fgError->setColWidth(1, 600);
  fgError->setColWidth(2, 960);
  fgError->setExtendLastCol(true);
  SetPanes(lvwObject, fgError);
}

int frmInvalidObject::LayoutHeaderRow(int toolbarBottom) {
  ui::Twips::move(fraRange, ui::Twips::width(this) - ui::Twips::width(fraRange), 0);
  return toolbarBottom;
}

void frmInvalidObject::ApplyToolFonts() {
  core::ApplyFontSetting(fgError, core::GridFont);
  core::ApplyFontSetting(lvwObject, core::ObjectFont);
}

void frmInvalidObject::ApplyToolWindow() { RecompileListedObjects(lvwObject); }

void frmInvalidObject::LoadInvalidObjects() {
  lvwObject->removeAll();
  ado::Command command;
  if (core::MainConnection) command.setActiveConnection(*core::MainConnection);
  command.setCommandType(ado::adCmdText);
  command.setCommandText(InvalidObjectsQuery());
  command.Parameters().Append(
      command.CreateParameter(QStringLiteral("P_OWNER"), ado::adVarChar, ado::adParamInput, 255, core::CurrentUser));
  command.Parameters().Append(command.CreateParameter(QStringLiteral("P_ALL"), ado::adInteger, ado::adParamInput, 0,
                                                      optRange1->isChecked() ? 1 : 0));
  FillObjectList(command, lvwObject, Toolbar, false);
}

void frmInvalidObject::ShowCompileErrors(const QString& owner, const QString& name, const QString& type) {
  try {
    if (!core::MainConnection) throw core::RuntimeError(core::ErrObjectNotSet);
    ado::Command command;
    command.setActiveConnection(*core::MainConnection);
    command.setCommandType(ado::adCmdText);
    command.setCommandText(CompileErrorsQuery());
    command.Parameters().Append(
        command.CreateParameter(QStringLiteral("P_OWNER"), ado::adVarChar, ado::adParamInput, 255, owner));
    command.Parameters().Append(
        command.CreateParameter(QStringLiteral("P_NAME"), ado::adVarChar, ado::adParamInput, 255, name));
    command.Parameters().Append(
        command.CreateParameter(QStringLiteral("P_TYPE"), ado::adVarChar, ado::adParamInput, 255, type));
    ado::Recordset rs = command.Execute();
    // Emptied only once the query ran: a refused query keeps the last rows.
    fgError->setRows(0);
    while (!rs.Eof()) {
      const int r = fgError->rows();
      fgError->setRows(r + 1);
      fgError->setTextMatrix(r, 0, rs.Fields(0).Text());
      fgError->setTextMatrix(r, 1, rs.Fields(1).Text());
      fgError->setTextMatrix(r, 2, rs.Fields(2).Text());
      rs.MoveNext();
    }
    rs.Close();
  } catch (const std::exception& e) {
    core::ShowErrorBox(core::ErrorDescription(e));
  }
}

void frmInvalidObject::lvwObject_ItemClick(ui::ListItem* item) {
  if (!item) return;
  const QString text = item->text();
  const int dot = text.indexOf(QChar('.'));
  ShowCompileErrors(dot < 0 ? text : text.left(dot), dot < 0 ? QString() : text.mid(dot + 1), item->tag());
}

void frmInvalidObject::lvwObject_MouseDown(int button, int, int x, int y) {
  if (button != 2 || !lvwObject->hitTest(x, y)) return;  // 2: the right button
  editors::ShowObjectPopupMenu(lvwObject);
}

}  // namespace tarvik::tools
