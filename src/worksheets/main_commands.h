#pragma once
// The main window's Execute, Break, Commit, Rollback and SQL Trace (its
// toolbar buttons and Session menu items 11 to 15) show the state of one
// child window: the command window activated last, which holds them. MDI
// activates the new child before the old one hears of its deactivation, so
// a window that no longer holds them leaves them alone.

class QObject;

namespace tarvik::worksheets {

struct MainCommands {
  bool execute = false;
  bool breakRun = false;
  bool commit = false;  // Commit and Rollback together
  bool trace = false;
};

// The window takes the commands and sets every one of them.
void TakeMainCommands(const QObject* window, const MainCommands& state);
// Sets what changed since the last setting, while the window holds them.
void UpdateMainCommands(const QObject* window, const MainCommands& state);
// While the window holds them: all off, and nobody holds them.
void ReleaseMainCommands(const QObject* window);
bool HoldsMainCommands(const QObject* window);

}  // namespace tarvik::worksheets
