#pragma once

#include <QString>

class QApplication;
class QWidget;

namespace tarvik::app {

// The folder that holds the program file, with a trailing slash.
QString programFolder();

// Sets up the application object (name, organisation, style) once.
void initApplication(QApplication& app);

// Creates and shows the start-up window; the caller owns it.
QWidget* createStartupWindow();

int run(int argc, char** argv);

}  // namespace tarvik::app
