#pragma once
// The rename dialog: the current name of the object an EditorRequest
// describes and a new one; OK renames it on the main connection.

#include <QDialog>

#include "core/editor_request.h"

class QLabel;
class QPushButton;

namespace tarvik::ui {
class TextBox;
}

namespace tarvik::core {

// The statement OK runs: "RENAME <name> TO <new name>", the current name
// quoted where it needs it, the new name as typed once it is one
// identifier (core::TypedIdent throws otherwise).
QString RenameStatement(const QString& name, const QString& newName);

class frmRename : public QDialog {
  Q_OBJECT
 public:
  explicit frmRename(const EditorRequest& request, QWidget* parent = nullptr);

  QLabel* lblTitle[3] = {};
  ui::TextBox* txtNowName;
  ui::TextBox* txtNewName;
  QPushButton* cmdOK;
  QPushButton* cmdCancel;

  void txtNewName_Change();
  void cmdOK_Click();
  void cmdCancel_Click();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void Form_Load(const EditorRequest& request);
  void layoutControls();

  QString database_;
  QString owner_;
  QString objectType_;
  QString objectName_;
};

}  // namespace tarvik::core
