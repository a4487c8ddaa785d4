#pragma once
// What a user sees of a window's layout, checked as the window stands:
// visible labels, fields, buttons, check boxes and frame captions that
// overlap, texts wider than their label, box or grid column header, and
// controls that stick out of the frame that holds them.

#include <QStringList>

class QWidget;

namespace tarvik::test {

// One line per fault, naming the controls by object name (or text); empty
// when the window is clean. Only the visible pages are looked at.
QStringList LayoutFaults(QWidget* window);

}  // namespace tarvik::test
