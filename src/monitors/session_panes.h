#pragma once
// What the session monitor and the locked-object monitor share: a list of
// sessions (or locks) on top, the open cursors of the current row below it,
// and, while "sql" is down, the statement text and its captured binds on the
// right; three splitters keep their places as ratios. The layout is a pure
// function of the window's size and the ratios, so it can be checked
// without a window.

#include <QString>
#include <QWidget>

namespace tarvik::core {
class WindowActivation;
}
namespace tarvik::ui {
class FlexGrid;
class RichTextBox;
class SplitterBar;
class Toolbar;
}  // namespace tarvik::ui

namespace tarvik::monitors {

// The three split ratios (shares of the space each splitter divides).
struct SplitRatios {
  double session = 0.5;  // SessionSplitRatio
  double cursor = 0.5;   // CursorSplitRatio
  double text = 0.5;     // TextSplitRatio
};

struct PaneRect {
  double left = 0, top = 0, width = 0, height = 0;
  bool visible = true;
};

// What the layout needs to know, in twips.
struct PaneFrame {
  double width = 0;       // inner width W
  double height = 0;      // inner height H
  double toolbarTop = 0;  // T = toolbar top + toolbar height
  double toolbarHeight = 0;
  bool sqlDown = false;
  bool bindRows = false;  // fgBindCapture has data rows
  bool filterBoxes = false;
  double cboItemWidth = 1500;
  double cboDataWidth = 3600;
};

struct PanePlaces {
  PaneRect cboItem, cboData, fgSession, lblLine, fgCursor, lblLineW, txtSQL, lblLineH2, fgBindCapture;
};

// Rounds to 5 decimal places, halves to the even digit.
double RoundRatio(double value);

// Places every pane and clamps the ratios so each side keeps its minimum.
PanePlaces LayoutSessionPanes(const PaneFrame& frame, SplitRatios& ratios);

// The right-hand placing the bind capture does after a load: the text pane
// takes the cursor grid's height times TextSplitRatio with nothing taken off.
void PlaceBindPanes(const PaneFrame& frame, SplitRatios& ratios, PanePlaces& places);

// The base of both monitors: controls, layout, splitter drags, the cursor
// grid's events, the bind capture and the kill.
class SessionPanesWindow : public QWidget {
  Q_OBJECT
 public:
  ~SessionPanesWindow() override;

  ui::Toolbar* Toolbar() const { return toolbar_; }
  ui::FlexGrid* fgSession() const { return fgSession_; }
  ui::FlexGrid* fgCursor() const { return fgCursor_; }
  ui::FlexGrid* fgBindCapture() const { return fgBindCapture_; }
  ui::RichTextBox* txtSQL() const { return txtSQL_; }
  ui::SplitterBar* lblLine() const { return lblLine_; }
  ui::SplitterBar* lblLineW() const { return lblLineW_; }
  ui::SplitterBar* lblLineH2() const { return lblLineH2_; }
  const SplitRatios& Ratios() const { return ratios_; }
  void SetRatios(const SplitRatios& r) { ratios_ = r; }
  bool FirstActivation() const;

  void Form_Activate();
  void LayoutSessionPanes();
  // `over` is the control under the pointer (this window for none); x and y
  // are relative to it, in twips.
  void DragSessionSplitter(QWidget* source, QWidget* over, int xTwips, int yTwips);
  void LoadBindCapture(int cursorRow);
  // Asks, then kills the session of the current row of the list.
  void KillSession();
  // The toolbar's click, by key.
  virtual void ButtonClick(const QString& key) = 0;

 protected:
  struct Button {
    const char* key;
    int style;
    const char* toolTip;
  };
  SessionPanesWindow(const QString& caption, const QString& action, bool filterBoxes,
                     std::initializer_list<Button> buttons, QWidget* parent);
  void resizeEvent(QResizeEvent* e) override;

  virtual void Reload() = 0;  // the list after a kill
  virtual void FirstLoad() = 0;
  virtual void ApplyFonts();
  void Resize();
  // Fits every column of a grid to its contents.
  static void FitColumns(ui::FlexGrid* grid);
  // The kill button's rule for a row: neither a background session nor
  // the tool's own.
  void EnableKillFor(int row);
  // The column-move guard of the cursor grid; `notice` shows the box.
  void GuardCursorMove(int col, int* position);
  virtual void ShowMoveMessage(const QString& text, bool first) = 0;
  void CursorRowChange(int oldRow, int newRow);
  void ShowCursorText(int row);
  PaneFrame Frame() const;
  void Apply(const PanePlaces& p);

  ui::Toolbar* toolbar_ = nullptr;
  ui::FlexGrid* fgSession_ = nullptr;
  ui::SplitterBar* lblLine_ = nullptr;
  ui::FlexGrid* fgCursor_ = nullptr;
  ui::SplitterBar* lblLineW_ = nullptr;
  ui::RichTextBox* txtSQL_ = nullptr;
  ui::SplitterBar* lblLineH2_ = nullptr;
  ui::FlexGrid* fgBindCapture_ = nullptr;
  QWidget* cboItem_ = nullptr;
  QWidget* cboData_ = nullptr;
  core::WindowActivation* activation_ = nullptr;
  SplitRatios ratios_;
  QString action_;
  bool filterBoxes_ = false;
  bool laidOut_ = false;
};

}  // namespace tarvik::monitors
