#pragma once
// Registers the schema and space tool windows, opened by class name from
// the main window's menus.

namespace tarvik::tools {

void RegisterToolWindows();

}  // namespace tarvik::tools
