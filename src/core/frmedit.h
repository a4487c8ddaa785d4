#pragma once
// The value viewer and editor: one text, one picture ("image.dat") or the
// rows of a nested table, shown modally. Values pass through the
// ValueEditor* globals: the caller sets them, shows the window and reads
// ValueEditorText and ValueEditorAccepted afterwards.

#include <QDialog>

#include "core/activation.h"

#include <cstdint>
#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollBar;

namespace tarvik::oo4o {
class OraDynaset;
}
namespace tarvik::ui {
class FlexGrid;
class RichTextBox;
}  // namespace tarvik::ui

namespace tarvik::core {

// The picture file a picture value is copied to before it is shown, in the
// current folder.
inline const QString PictureFileName = QStringLiteral("image.dat");

// "###,###,##0": digits grouped by threes with commas.
QString FormatByteCount(qint64 n);

class frmEdit : public QDialog {
  Q_OBJECT
 public:
  explicit frmEdit(QWidget* parent = nullptr);
  ~frmEdit() override;

  ui::RichTextBox* txtEdit;
  ui::FlexGrid* fgEdit;
  QWidget* picBorder;
  QLabel* picEdit;
  QScrollBar* HScroll;
  QScrollBar* VScroll;
  QPushButton* cmdHome;
  QLabel* lblLength;
  QPushButton* cmdOK;
  QPushButton* cmdCancel;

  bool FirstActivation() const { return activation_->FirstActivation(); }
  int32_t AppliedFontGeneration() const { return activation_->AppliedFontGeneration(); }

  void Form_Activate() { activation_->Activate(); }
  void Form_Resize();
  void cmdOK_Click();
  void cmdCancel_Click();
  void cmdHome_Click();
  void HScroll_Change();
  void VScroll_Change();
  void txtEdit_Change();
  void picBorder_Resize();
  void fgEdit_CellButtonClick(int row, int col);

  // Whichever way the window closes.
  void done(int result) override;

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  void fillGrid();
  void setUpColumn(int col, int typeCode, long maxSize);

  std::shared_ptr<oo4o::OraDynaset> rowset_;
  void firstActivate();
  WindowActivation* activation_ = nullptr;
};

// The shared instance that callers show by the window's name: created on
// first use, released when it unloads, so each showing starts afresh.
frmEdit* SharedValueViewer();
// Shows the shared viewer modally; its result is in the globals.
void ShowSharedValueViewer();
// Deletes the shared instance if one exists (shutdown, or a caller that
// loaded it without showing it).
void UnloadSharedValueViewer();

// Edits a text box's text in the shared viewer under the caption; OK
// writes the edited text back, Cancel and the close box leave it.
void EditInValueEditor(QLineEdit* textBox, const QString& caption);
void EditInValueEditor(ui::RichTextBox* textBox, const QString& caption);

}  // namespace tarvik::core
