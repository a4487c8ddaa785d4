#pragma once

#include <QString>

class QApplication;
class QWidget;

namespace tarvik::app {

// The folder that holds the program file, with a trailing slash.
QString programFolder();

// Sets up the application object (name, organisation, style) once.
void initApplication(QApplication& app);

// Creates the start-up window and runs its load; the caller owns and
// shows it. nullptr when the program is to end (nobody logged on).
QWidget* createStartupWindow();

int run(int argc, char** argv);

}  // namespace tarvik::app
