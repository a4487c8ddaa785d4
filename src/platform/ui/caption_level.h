#pragma once
// A caption beside its field stands level with the field's text: the words'
// middle line on the field's middle line, whatever the caption's alignment
// and the font's height.

class QLabel;
class QWidget;

namespace tarvik::ui {

// Moves `caption` up or down (never sideways) to the row of `field`, a
// sibling already at its place.
void LevelWithField(QLabel* caption, const QWidget* field);

}  // namespace tarvik::ui
