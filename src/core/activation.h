#pragma once
// Runs a window's activation handler whether it is a top-level window or
// the content of an MDI child (whose frame is what gets activated).

#include <functional>

class QWidget;

namespace tarvik::core {

// Calls `handler` each time `window` becomes the active window or the
// active MDI child. The watch ends with the window.
void WatchActivation(QWidget* window, std::function<void()> handler);

}  // namespace tarvik::core
