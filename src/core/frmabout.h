#pragma once
// The About box, the off-screen focus window that makes the active child
// window re-apply changed fonts, and the debugger's data window.

#include <QDialog>
#include <QWidget>

#include <cstdint>

#include "core/activation.h"

class QLabel;
class QMdiArea;

namespace tarvik::ui {
class FlexGrid;
class RichTextBox;
}  // namespace tarvik::ui

namespace tarvik::core {

class frmAbout : public QDialog {
  Q_OBJECT
 public:
  explicit frmAbout(QWidget* parent = nullptr);

  QLabel* lblTitle[4] = {};
  QLabel* Label1;

  void Form_Click();
  void Form_KeyPress(int keyAscii);

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
};

// Shows the About box modally; a fresh box each time.
void ShowAboutBox(QWidget* parent = nullptr);

// An MDI child without caption or frame, placed outside the visible area.
class frmSetFocus : public QWidget {
  Q_OBJECT
 public:
  explicit frmSetFocus(QWidget* parent = nullptr);
};

// Shows the focus window in `area` for the time the settings dialog is
// open, so that the child window active before it is activated again
// afterwards (and re-applies the fonts). Without an area only the dialog.
void ShowSettingWithFocusHop(QMdiArea* area, QWidget* parent = nullptr);

class frmDataWindow : public QWidget {
  Q_OBJECT
 public:
  explicit frmDataWindow(QWidget* parent = nullptr);

  ui::FlexGrid* fgData;
  QLabel* picData;
  ui::RichTextBox* txtData;

  void Form_Activate() { activation_->Activate(); }
  void Form_Resize();
  int32_t AppliedFontGeneration() const { return activation_->AppliedFontGeneration(); }

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  WindowActivation* activation_ = nullptr;
};

// The single data window: created on first use, released when it closes.
frmDataWindow* DataWindow();

}  // namespace tarvik::core
