#pragma once
// Frames whose caption lies under controls that carry its words (a combo or
// check boxes placed on the caption line): the frame keeps its caption text
// but draws its border only, so no word is drawn twice a few pixels apart.

class QGroupBox;
class QWidget;

namespace tarvik::ui {

void DrawCaptionUnderControls(QGroupBox* frame);

// Moves a control on a frame's caption line (a check box without text of
// its own) so that it ends a few pixels before the caption's first word,
// over the caption's leading blanks, in the font and style the frame uses.
void PlaceOverCaptionBlanks(QGroupBox* frame, QWidget* control);

}  // namespace tarvik::ui
