#pragma once

#include <QString>

#include <optional>
#include <string>

class QApplication;
class QWidget;

namespace tarvik::app {

// Makes the heap take its fresh memory in 2 MB pages: it grows 64 MB at a
// time past what is asked, and that reach is advised for transparent huge
// pages; a thread enters that reach's pages at once, off the caller's way.
// The arenas the program's next threads will take are made now and advised
// too, and the next one's first 24 MB entered.
// Called first thing in the process, before anything allocates much.
void GrowHeapInHugePages();

// The folder that holds the program file, with a trailing slash.
QString programFolder();

// Sets up the application object (name, organisation, style) once.
void initApplication(QApplication& app);

// --help and --version: prints the answer and gives the exit status;
// nullopt when the program is to start.
std::optional<int> answerCommandLine(int argc, char** argv);
std::string helpText();
std::string versionText();

// Makes the user's Oracle home when it is missing (showing why it could not
// be made), then creates the start-up window and runs its load; the caller owns and
// shows it. nullptr when the program is to end (nobody logged on).
QWidget* createStartupWindow();

int run(int argc, char** argv);

}  // namespace tarvik::app
