#include "core/frmrename.h"

#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>

#include <algorithm>

#include "core/globals.h"
#include "core/messages.h"
#include "core/runtime_error.h"
#include "core/texthelpers.h"
#include "core/typed_text.h"
#include "platform/ado/recordset.h"
#include "platform/ui/controls.h"
#include "platform/ui/twips.h"

namespace tarvik::core {

namespace {
constexpr int kMinWidth = 4500;
constexpr int kMinHeight = 2100;
}  // namespace

QString RenameStatement(const QString& name, const QString& newName) {
  return QStringLiteral("RENAME ") + QuoteIdent(name) + QStringLiteral(" TO ") + TypedIdent(newName);
}

frmRename::frmRename(const EditorRequest& request, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmRename"));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  setModal(true);
  lblTitle[0] = new QLabel(QStringLiteral("Now Name"), this);
  lblTitle[2] = new QLabel(QStringLiteral("New Name"), this);
  txtNowName = new ui::TextBox(this);
  txtNowName->setObjectName(QStringLiteral("txtNowName"));
  txtNowName->setMaxLength(30);
  txtNewName = new ui::TextBox(this);
  txtNewName->setObjectName(QStringLiteral("txtNewName"));
  txtNewName->setMaxLength(30);
  cmdOK = new QPushButton(QStringLiteral("OK"), this);
  cmdOK->setObjectName(QStringLiteral("cmdOK"));
  cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
  cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
  cmdCancel->setAutoDefault(false);
  setMinimumSize(ui::Twips::toPixels(QSize(kMinWidth, kMinHeight)));
  connect(txtNewName, &QLineEdit::textChanged, this, &frmRename::txtNewName_Change);
  connect(cmdOK, &QPushButton::clicked, this, &frmRename::cmdOK_Click);
  connect(cmdCancel, &QPushButton::clicked, this, &frmRename::cmdCancel_Click);
  Form_Load(request);
}

void frmRename::Form_Load(const EditorRequest& request) {
  database_ = request.RequestDatabase;
  owner_ = request.RequestOwner;
  objectType_ = request.RequestType;
  objectName_ = request.RequestName;
  setWindowTitle(QStringLiteral("Rename ") + objectType_.toLower() + QChar(' ') + owner_ + QChar('.') + objectName_);
  ui::Twips::resize(this, kMinWidth, kMinHeight);
  txtNowName->setText(objectName_);
  txtNewName->setText(objectName_);
  SetControlReadOnly(txtNowName, true);
  cmdOK->setEnabled(false);
  layoutControls();
}

void frmRename::txtNewName_Change() { cmdOK->setEnabled(txtNewName->text() != objectName_); }

void frmRename::cmdOK_Click() {
  // RENAME names the object without an owner and renames only the
  // logged-on user's own objects.
  if (owner_ != CurrentUser) {
    MsgBox(QStringLiteral("Rename 은 Owner만 할수 있습니다!"), BoxIcon::Exclamation, QStringLiteral("확인작업"));
    return;
  }
  try {
    if (!MainConnection) throw RuntimeError(ErrObjectNotSet);
    MainConnection->Execute(RenameStatement(objectName_, txtNewName->text()));
  } catch (const std::exception& e) {
    ShowErrorBox(ErrorDescription(e));
  }
}

void frmRename::cmdCancel_Click() { reject(); }

void frmRename::layoutControls() {
  const int width = ui::Twips::width(this);
  const int height = ui::Twips::height(this);
  // The fields start clear of the wider label.
  const int fieldLeft = std::max(ui::Twips::placeLabelBefore(lblTitle[0], 180, 240, 1200, 180),
                                 ui::Twips::placeLabelBefore(lblTitle[2], 180, 660, 1200, 180));
  ui::Twips::setGeometry(txtNowName, fieldLeft, 180, width - 240 - fieldLeft, 300);
  ui::Twips::setGeometry(txtNewName, fieldLeft, 600, width - 240 - fieldLeft, 300);
  ui::Twips::setGeometry(cmdOK, width - 2280, height - 600, 1000, 360);
  ui::Twips::setGeometry(cmdCancel, width - 1200, height - 600, 1000, 360);
}

void frmRename::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  layoutControls();
}

}  // namespace tarvik::core
