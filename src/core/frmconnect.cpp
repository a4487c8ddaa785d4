#include "core/frmconnect.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFont>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>

#include "core/frmmenu.h"
#include "core/globals.h"
#include "core/localstore.h"
#include "core/logon.h"
#include "core/messages.h"
#include "core/runtime_error.h"
#include "core/texthelpers.h"
#include "platform/ui/controls.h"
#include "platform/ui/twips.h"
#include "platform/win/files.h"
#include "platform/win/registry.h"

namespace tarvik::core {

namespace {
constexpr int kHKeyLocalMachine = static_cast<int>(0x80000002u);

// Enter in the Database box presses OK at once, whether or not the box has
// just completed an alias inline; the first Enter is never spent on the
// completion.
class EnterPressesOk : public QObject {
 public:
  EnterPressesOk(QComboBox* box, QPushButton* ok) : QObject(box), box_(box), ok_(ok) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent*>(event)->key();
    if ((key != Qt::Key_Return && key != Qt::Key_Enter) || box_->view()->isVisible()) return false;
    ok_->click();
    return true;
  }

 private:
  QComboBox* box_;
  QPushButton* ok_;
};

QString trimSpaces(QString text) {
  while (text.startsWith(QChar(' '))) text.remove(0, 1);
  while (text.endsWith(QChar(' '))) text.chop(1);
  return text;
}
}  // namespace

LogonText ParseLogonText(const QString& box) {
  LogonText logon;
  const qsizetype slash = box.indexOf(QChar('/'));
  if (slash < 0) {
    logon.UserName = box;
    return logon;
  }
  logon.UserName = box.left(slash);
  const qsizetype at = box.indexOf(QChar('@'), slash + 1);
  if (at < 0) {
    logon.Password = box.mid(slash + 1);
  } else {
    logon.Password = box.mid(slash + 1, at - slash - 1);
    logon.DataSource = box.mid(at + 1);
  }
  return logon;
}

QStringList ParseTnsNames(const QString& text) {
  QStringList aliases;
  QStringList lines = text.split(QStringLiteral("\r\n"));
  lines.removeLast();  // the text after the last line end
  QString pending;
  QString last;
  for (const QString& line : lines) {
    const QString l = trimSpaces(line);
    if (l.isEmpty()) continue;
    if (last == QStringLiteral("(") || l.startsWith(QChar('#')) || l.startsWith(QChar('(')) ||
        l.startsWith(QChar(')'))) {
      last = l.right(1);
      continue;
    }
    last = l.right(1);
    const qsizetype k = l.indexOf(QChar('=')) + 1;
    if (k == 0) {
      if (!l.contains(QChar(' ')) && !l.contains(QChar('(')) && !l.contains(QChar(')'))) pending = l;
    } else if (k == 1) {
      if (!pending.isEmpty()) {
        aliases << pending;
        pending.clear();
      }
    } else {
      aliases << l.left(k - 1);
      pending.clear();
    }
  }
  return aliases;
}

frmConnect::frmConnect(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmConnect"));
  setWindowTitle(QStringLiteral("Oracle Logon"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setModal(true);
  const QSize size = ui::Twips::toPixels(QSize(4680, 2595));
  setFixedSize(size);

  Frame1 = new QFrame(this);
  Frame1->setFrameShape(QFrame::Box);
  ui::Twips::setGeometry(Frame1, 120, 60, 4485, 1875);

  lblTitle[1] = new QLabel(QStringLiteral("User Name"), Frame1);
  lblTitle[2] = new QLabel(QStringLiteral("Password"), Frame1);
  lblTitle[0] = new QLabel(QStringLiteral("Database"), Frame1);
  // The fields start at 1440, or further right when a label in a wide
  // font would touch them; their right edge stays.
  const int fieldLeft = std::max({ui::Twips::placeLabelBefore(lblTitle[1], 450, 510, 1440, 60),
                                  ui::Twips::placeLabelBefore(lblTitle[2], 525, 900, 1440, 60),
                                  ui::Twips::placeLabelBefore(lblTitle[0], 555, 1290, 1440, 60)});
  const int fieldWidth = 1440 + 2400 - fieldLeft;

  txtUserName = new ui::TextBox(Frame1);
  txtUserName->setObjectName(QStringLiteral("txtUserName"));
  txtUserName->setMaxLength(30);
  ui::Twips::setGeometry(txtUserName, fieldLeft, 450, fieldWidth, 300);

  cmdLogon = new QPushButton(QStringLiteral("..."), Frame1);
  cmdLogon->setObjectName(QStringLiteral("cmdLogon"));
  QFont arial(QStringLiteral("Arial"), 9);
  arial.setBold(true);
  cmdLogon->setFont(arial);
  cmdLogon->setAutoDefault(false);
  ui::Twips::setGeometry(cmdLogon, 3870, 450, 300, 300);

  txtPassword = new ui::TextBox(Frame1);
  txtPassword->setObjectName(QStringLiteral("txtPassword"));
  txtPassword->setPasswordChar(QStringLiteral("*"));
  txtPassword->setMaxLength(30);
  ui::Twips::setGeometry(txtPassword, fieldLeft, 840, fieldWidth, 300);

  cboDataSource = new ui::ComboBox(Frame1);
  cboDataSource->setObjectName(QStringLiteral("cboDataSource"));
  cboDataSource->setStyle(ui::vbComboDropdown);
  cboDataSource->setSorted(true);
  ui::Twips::setGeometry(cboDataSource, fieldLeft, 1230, fieldWidth, 315);

  cmdOK = new QPushButton(QStringLiteral("OK"), this);
  cmdOK->setObjectName(QStringLiteral("cmdOK"));
  cmdOK->setDefault(true);
  ui::Twips::setGeometry(cmdOK, 2370, 2100, 1050, 360);
  cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
  cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
  cmdCancel->setAutoDefault(false);
  ui::Twips::setGeometry(cmdCancel, 3510, 2100, 1050, 360);

  setTabOrder(txtUserName, txtPassword);
  setTabOrder(txtPassword, cboDataSource);
  setTabOrder(cboDataSource, cmdOK);
  setTabOrder(cmdOK, cmdCancel);
  setTabOrder(cmdCancel, cmdLogon);

  connect(cmdLogon, &QPushButton::clicked, this, &frmConnect::cmdLogon_Click);
  connect(cmdOK, &QPushButton::clicked, this, &frmConnect::cmdOK_Click);
  connect(cmdCancel, &QPushButton::clicked, this, &frmConnect::cmdCancel_Click);
  auto* enter = new EnterPressesOk(cboDataSource, cmdOK);
  cboDataSource->installEventFilter(enter);
  if (cboDataSource->lineEdit()) cboDataSource->lineEdit()->installEventFilter(enter);
  // Choosing a database moves on to OK, as a Tab would.
  connect(cboDataSource, qOverload<int>(&QComboBox::activated), this, [this](int) { cmdOK->setFocus(Qt::TabFocusReason); });

  Form_Load();
  txtUserName->setFocus();
}

frmConnect::~frmConnect() = default;

void frmConnect::ShowModal(QWidget* parent) {
  frmConnect dialog(parent);
  dialog.exec();
}

void frmConnect::Form_Load() {
  try {
    CenterForm(this);
    QueryTable history;
    const int32_t n = LoadLogonHistory(history);
    if (n > 0) {
      for (int32_t i = 1; i <= n; ++i) {
        const auto& row = history[static_cast<size_t>(i)];
        PopupMenuItem& item = frmMenu::LoadItem(i);
        item.Caption = row[3].isEmpty() ? row[1] : row[1] + QChar('@') + row[3];
        item.Tag = row[2];
        item.Visible = true;
      }
    }
    // The template item is never shown: with no logon remembered, "..."
    // opens no list rather than one empty line.
    frmMenu::mnuPopupMenu()[0].Visible = false;
    QString home;
    for (const QString& subkey : win::Registry::OracleHomeSubkeys()) {
      home = GetString(kHKeyLocalMachine, subkey, QStringLiteral("ORACLE_HOME"));
      if (!home.isEmpty()) break;
    }
    if (!home.isEmpty()) LoadTnsNames(home);
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
  } catch (const std::exception& e) {
    ShowPlainBox(ErrorDescription(e));
  }
}

QString frmConnect::GetString(int rootKey, const QString& subkey, const QString& valueName) const {
  try {
    const win::RegistryRoot root =
        rootKey == kHKeyLocalMachine ? win::RegistryRoot::LocalMachine : win::RegistryRoot::CurrentUser;
    return win::Registry::GetString(root, subkey, valueName);
  } catch (...) {
    return QString();
  }
}

void frmConnect::LoadTnsNames(const QString& oracleHome) {
  const QString path = win::NativePath(oracleHome + QStringLiteral("\\network\\admin\\tnsnames.ora"));
  QString text;
  QString error;
  if (!win::TextFile::Read(path, text, &error)) throw RuntimeError(ErrFileNotFound, error.isEmpty() ? path : error);
  // The box holds CR LF line ends whatever the file has.
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(QChar('\n'), QStringLiteral("\r\n"));
  const QString typed = cboDataSource->currentText();
  for (const QString& alias : ParseTnsNames(text)) cboDataSource->addItem(alias);
  // Filling the list chooses nothing: the box keeps what it showed.
  cboDataSource->setCurrentIndex(-1);
  cboDataSource->setEditText(typed);
}

void frmConnect::countFailure() {
  ++LogonFailureCount;
  if (LogonFailureCount > 3) reject();
}

void frmConnect::cmdLogon_Click() {
  try {
    PopupIndex = 0;
    frmMenu::PopupMenu(this, cmdLogon->mapToGlobal(QPoint(0, cmdLogon->height())));
    if (PopupIndex == 0) return;
    const PopupMenuItem item = frmMenu::mnuPopupMenu().at(static_cast<size_t>(PopupIndex));
    const qsizetype at = item.Caption.indexOf(QChar('@'));
    const QString user = at < 0 ? item.Caption : item.Caption.left(at);
    const QString dataSource = at < 0 ? QString() : item.Caption.mid(at + 1);
    if (LogOn(user, item.Tag, dataSource, MainConnection)) {
      accept();
    } else {
      countFailure();
    }
  } catch (const std::exception& e) {
    ShowPlainBox(ErrorDescription(e));
  }
}

void frmConnect::cmdOK_Click() {
  const QString box = txtUserName->text();
  if (box.isEmpty()) {
    ShowPlainBox(QStringLiteral("User Name 을 입력 하세요."));
    txtUserName->setFocus();
    return;
  }
  if (!box.contains(QChar('/')) && txtPassword->text().isEmpty()) {
    ShowPlainBox(QStringLiteral("Password 를 입력 하세요."));
    txtPassword->setFocus();
    return;
  }
  if (!box.contains(QChar('@')) && cboDataSource->currentText().isEmpty()) {
    ShowPlainBox(QStringLiteral("Database 를 입력 하세요."));
    cboDataSource->setFocus();
    return;
  }
  LogonText logon = ParseLogonText(box);
  if (!txtPassword->text().isEmpty()) logon.Password = txtPassword->text();
  if (!cboDataSource->currentText().isEmpty()) logon.DataSource = cboDataSource->currentText();
  if (LogOn(logon.UserName, logon.Password, logon.DataSource, MainConnection)) {
    accept();
  } else {
    countFailure();
  }
}

void frmConnect::cmdCancel_Click() { reject(); }

void frmConnect::keyPressEvent(QKeyEvent* event) {
  // Esc presses "...", the dialog's cancel button, not Cancel.
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    cmdLogon->click();
    return;
  }
  QDialog::keyPressEvent(event);
}

void frmConnect::done(int result) {
  frmMenu::Unload();
  QDialog::done(result);
}

}  // namespace tarvik::core
