#pragma once
// What the shared services change on the main window, which they do not
// know: the main window installs these when it loads.

#include <QString>

#include <functional>
#include <vector>

namespace tarvik::core {

// An entry of a toolbar drop-down: its text and its tag.
struct DropDownEntry {
  QString Text;
  QString Tag;
};

struct MainWindowHooks {
  std::function<void(const QString&)> SetCaption;                          // LogOn
  std::function<void(const std::vector<DropDownEntry>&)> FillLogonMenu;   // "logon" button menus
  std::function<void(const std::vector<DropDownEntry>&)> FillRecentFiles;  // "open" button menus
};

MainWindowHooks& mainWindowHooks();

}  // namespace tarvik::core
