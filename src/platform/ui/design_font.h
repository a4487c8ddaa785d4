#pragma once
// The font the windows were laid out in. Their twips hold the design face's
// texts; a wider face cuts captions and pushes fields over each other.

class QFont;

namespace tarvik::ui {

// The windows' design font: "MS Sans Serif" 8.25 points.
QFont DesignFont();

// Makes the design font the application's, and lets its faces and "Arial"
// stand for their metric twin "Liberation Sans" where they are not
// installed. Call once the QApplication exists, before any window opens.
void UseDesignFont();

}  // namespace tarvik::ui
