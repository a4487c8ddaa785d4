#pragma once
// The frame the export and import windows share: toolbar, the General and
// Log pages, the dump-file button, the parameter-file box, and the run of
// the utility with its output shown as it comes.

#include <QPointer>
#include <QWidget>

#include <functional>
#include <initializer_list>
#include <utility>

#include "exportimport/parameter_file.h"

class QLabel;
class QPushButton;

namespace tarvik::core {
class WindowActivation;
}
namespace tarvik::ui {
class CommonDialog;
class CheckBox;
class ComboBox;
class RichTextBox;
class TabStrip;
class TextBox;
class Toolbar;
}  // namespace tarvik::ui
namespace tarvik::win {
class UtilityRunner;
}

namespace tarvik::exportimport {

class UtilityWindow : public QWidget {
  Q_OBJECT
 public:
  ~UtilityWindow() override;

  ui::Toolbar* Toolbar() const { return toolbar_; }
  ui::TabStrip* tabObject() const { return tabObject_; }
  QWidget* fraBorder(int index) const { return index == 1 ? general_ : logPage_; }
  ui::TextBox* txtDumpFile() const { return txtDumpFile_; }
  ui::ComboBox* cboScope() const { return cboScope_; }
  QPushButton* cmdPath() const { return cmdPath_; }
  ui::RichTextBox* txtLog() const { return txtLog_; }
  ui::RichTextBox* txtParFile() const { return txtParFile_; }
  QString DumpFileBase() const { return dumpFileBase_; }
  bool IsRunning() const { return running_; }

  void Toolbar_ButtonClick(const QString& key);
  void cmdPath_Click();
  void tabObject_Click();
  // Builds the parameter file, runs the utility, shows its output live.
  void RunUtility();
  // The logon the parameter file is written with (the session's).
  static ParameterLogon SessionLogon();

 protected:
  // `utility` "exp" or "imp"; `extension` ".exp" or ".imp".
  UtilityWindow(const QString& caption, const QString& utility, const QString& extension, QWidget* parent);
  // The general page's own controls go onto fraBorder(1).
  QWidget* General() const { return general_; }
  QLabel* Label(QWidget* parent, const QString& text, int right, int top, bool alignRight = true);
  // The Scope box (Table, User, Full, Tablespace) on the General page; the
  // window connects its Click, which reloads only when the text moved from
  // the Tag.
  ui::ComboBox* AddScopeBox();
  // The scope a parameter file names: the Tag emptied, so the next Click
  // acts on it.
  void SelectScope(const QString& scope);
  // The defaults' start: no dump file, no scope chosen, `scope` shown.
  void ResetDumpAndScope(const QString& scope);

  // Each window's state and builder.
  virtual ParameterBuild BuildText(bool withPassword) = 0;
  virtual void ReadParameterText(const QString& text) = 0;
  virtual void ApplyFonts() = 0;
  virtual void SetDefaults() = 0;
  virtual void LayoutGeneral() = 0;

  // The build that every run and save starts with: the notice or the
  // private file next to the dump file.
  bool BuildParameterFile(ParameterBuild* out = nullptr);
  void SaveParameterFileAs();
  void ReadParameterFile();

  // A window's reader of its own keys: true when it knows `key`, with `*ok`
  // cleared by a bad value.
  using OwnKeyReader = std::function<bool(ParameterTokenizer& t, const QString& key, bool* ok)>;
  // Reads a parameter file's text into the window: here the keys both
  // utilities read alike (USERID, FILE, LOG, STATISTICS, the Y/N flags and
  // the text boxes), the others through `own`; the first bad value stops the
  // read with its notice.
  void ReadParameters(const QString& text, std::initializer_list<std::pair<const char*, ui::CheckBox*>> flags,
                      std::initializer_list<std::pair<const char*, ui::TextBox*>> texts, ui::ComboBox* statistics,
                      const OwnKeyReader& own);
  // The user the file's USERID names, the session's until one is read.
  QString parameterUser_;

  void resizeEvent(QResizeEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

  ui::CommonDialog* dialog_ = nullptr;
  QString dumpFileBase_;

 private:
  QString utility_;
  QString extension_;
  ui::Toolbar* toolbar_ = nullptr;
  ui::TabStrip* tabObject_ = nullptr;
  QWidget* general_ = nullptr;
  QWidget* logPage_ = nullptr;
  ui::TextBox* txtDumpFile_ = nullptr;
  ui::ComboBox* cboScope_ = nullptr;
  QPushButton* cmdPath_ = nullptr;
  ui::RichTextBox* txtLog_ = nullptr;
  ui::RichTextBox* txtParFile_ = nullptr;
  core::WindowActivation* activation_ = nullptr;
  QPointer<win::UtilityRunner> runner_;
  bool running_ = false;
};

}  // namespace tarvik::exportimport
