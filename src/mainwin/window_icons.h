#pragma once
// The icon a child window shows when it chose none itself: the picture of
// its tool, or of the kind of object it edits.

#include <QIcon>

class QWidget;

namespace tarvik::mainwin {

// A null icon for a window class without one (it keeps the program's icon).
QIcon ChildWindowIcon(const QWidget* window);

}  // namespace tarvik::mainwin
