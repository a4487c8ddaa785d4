#pragma once
// The monitors' windows, registered with the editor framework by class name
// so the main window's menus open them.

namespace tarvik::monitors {

void RegisterMonitorWindows();

}  // namespace tarvik::monitors
