#pragma once
// Windows keep their design size: a child window in its normal state never
// gets smaller than the size it opened at.

class QWidget;

namespace tarvik::ui {

// The MDI frame that holds `window`, or the window itself.
QWidget* FrameOf(QWidget* window);

// A window in its normal state smaller than its design size grows back to it,
// through its MDI frame when it has one. True when it asked for the larger
// size; a minimised or maximised window is left as it is.
bool GrowToDesignSize(QWidget* window, int widthTwips, int heightTwips);

// The resize rule of windows laid out on each resize: true when the window
// is not to be laid out now, because it is minimised, or it grew and the
// resize that follows lays it out.
bool KeepDesignSize(QWidget* window, int widthTwips, int heightTwips);

}  // namespace tarvik::ui
