#include "tools/frm_find_object.h"

#include <QLabel>
#include <QPushButton>

#include "core/fonts.h"
#include "core/globals.h"
#include "editors/framework/object_popup.h"
#include "platform/ado/command.h"
#include "platform/ado/connection.h"
#include "platform/ui/caption_level.h"
#include "platform/ui/controls.h"
#include "platform/ui/icon_registry.h"
#include "platform/ui/list_view.h"
#include "platform/ui/toolbar.h"
#include "platform/ui/twips.h"
#include "tools/object_list.h"
#include "tools/recompile.h"

namespace tarvik::tools {

QString FindObjectQuery() {
  return QStringLiteral(
      "SELECT OWNER, OBJECT_ID, OBJECT_NAME, OBJECT_TYPE, STATUS \r\n"
      "FROM   ALL_OBJECTS\r\n"
      "WHERE  OBJECT_NAME LIKE ? \r\n"
      "ORDER BY OWNER, OBJECT_TYPE, OBJECT_NAME ");
}

frmFindObject::frmFindObject(QWidget* parent) : ToolWindowFrame(QStringLiteral("Find Objects"), false, parent) {
  setObjectName(QStringLiteral("frmFindObject"));
  AddRecompileToolbar(Toolbar);

  fraFind = new QWidget(this);
  ui::Twips::resize(fraFind, 7185, 300);
  lblTitle0 = new QLabel(QStringLiteral("Object Name"), fraFind);
  lblTitle0->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  ui::Twips::setGeometry(lblTitle0, 60, 60, 975, 240);
  txtObjectName = new ui::TextBox(fraFind);
  txtObjectName->setObjectName(QStringLiteral("txtObjectName"));
  txtObjectName->setMaxLength(30);
  ui::Twips::setGeometry(txtObjectName, 1095, 0, 5100, 300);
  ui::LevelWithField(lblTitle0, txtObjectName);
  cmdPath = new QPushButton(QStringLiteral("Search"), fraFind);
  QFont bold = cmdPath->font();
  bold.setBold(true);
  cmdPath->setFont(bold);
  ui::Twips::setGeometry(cmdPath, 6255, 0, 900, 300);
  connect(cmdPath, &QPushButton::clicked, this, [this] { SearchObjects(); });

  lvwObject = new ui::ListView(fraBorder1);
  lvwObject->setObjectName(QStringLiteral("lvwObject"));
  lvwObject->setSmallIcons(&ui::ImageList1());
  connect(lvwObject, &ui::ListView::MouseDown, this, &frmFindObject::lvwObject_MouseDown);
  SetPanes(lvwObject);
}

int frmFindObject::LayoutHeaderRow(int toolbarBottom) {
  ui::Twips::move(fraFind, 60, toolbarBottom + 60);
  return toolbarBottom + 60 + ui::Twips::height(fraFind);
}

void frmFindObject::ApplyToolFonts() { core::ApplyFontSetting(lvwObject, core::ObjectFont); }

void frmFindObject::ApplyToolWindow() { RecompileListedObjects(lvwObject); }

void frmFindObject::SearchObjects() {
  lvwObject->removeAll();
  ado::Command command;
  if (core::MainConnection) command.setActiveConnection(*core::MainConnection);
  command.setCommandType(ado::adCmdText);
  command.setCommandText(FindObjectQuery());
  // The pattern goes as typed: the user writes the LIKE wildcards.
  command.Parameters().Append(command.CreateParameter(QStringLiteral("P_OBJECT_NAME"), ado::adVarChar,
                                                      ado::adParamInput, 255, txtObjectName->text()));
  FillObjectList(command, lvwObject, Toolbar, true);
}

void frmFindObject::lvwObject_MouseDown(int button, int, int x, int y) {
  if (button != 2 || !lvwObject->hitTest(x, y)) return;  // 2: the right button
  editors::ShowObjectPopupMenu(lvwObject);
}

}  // namespace tarvik::tools
