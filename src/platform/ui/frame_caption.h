#pragma once
// Frames whose caption lies under controls that carry its words (a combo or
// check boxes placed on the caption line): the frame keeps its caption text
// but draws its border only, so no word is drawn twice a few pixels apart.

class QGroupBox;

namespace tarvik::ui {

void DrawCaptionUnderControls(QGroupBox* frame);

}  // namespace tarvik::ui
