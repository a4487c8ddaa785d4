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
  // The worksheets switch the toolbar's "execute", "break", "commit" and
  // "rollback" buttons and the Session menu's items 11 to 15.
  std::function<void(const QString& key, bool enabled)> EnableToolbarButton;
  std::function<void(int index, bool enabled)> EnableSessionItem;
};

MainWindowHooks& mainWindowHooks();

}  // namespace tarvik::core
