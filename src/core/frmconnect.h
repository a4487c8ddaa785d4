#pragma once
// The logon dialog: user name, password and database (a TNS alias of the
// Oracle home's tnsnames.ora), and the remembered logons under "...".
// It calls LogOn; the caller learns the outcome from the session globals.

#include <QDialog>
#include <QString>
#include <QStringList>

class QFrame;
class QLabel;
class QPushButton;

namespace tarvik::ui {
class ComboBox;
class TextBox;
}

namespace tarvik::core {

// A whole logon typed into the user name box: user/password@alias.
struct LogonText {
  QString UserName;
  QString Password;
  QString DataSource;
};
LogonText ParseLogonText(const QString& userNameBox);
// The aliases of a tnsnames.ora text, in the order found (CR LF lines; the
// text after the last line end is not examined).
QStringList ParseTnsNames(const QString& text);

class frmConnect : public QDialog {
  Q_OBJECT
 public:
  explicit frmConnect(QWidget* parent = nullptr);
  ~frmConnect() override;

  // Creates the dialog, shows it modally and discards it.
  static void ShowModal(QWidget* parent = nullptr);

  // A string value of the registry, "" on any failure.
  QString GetString(int rootKey, const QString& subkey, const QString& valueName) const;
  // Adds the aliases of <home>\network\admin\tnsnames.ora to the Database list.
  void LoadTnsNames(const QString& oracleHome);

  int16_t LogonFailureCount = 0;

  QFrame* Frame1;
  QLabel* lblTitle[3];
  ui::TextBox* txtUserName;
  QPushButton* cmdLogon;
  ui::TextBox* txtPassword;
  ui::ComboBox* cboDataSource;
  QPushButton* cmdOK;
  QPushButton* cmdCancel;

  void cmdLogon_Click();
  void cmdOK_Click();
  void cmdCancel_Click();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void done(int result) override;

 private:
  void Form_Load();
  // After a failed LogOn: counts it and closes the dialog after the fourth.
  void countFailure();
};

}  // namespace tarvik::core
