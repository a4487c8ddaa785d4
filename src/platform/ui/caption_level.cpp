#include "platform/ui/caption_level.h"

#include <QLabel>

#include <cmath>

namespace tarvik::ui {

void LevelWithField(QLabel* caption, const QWidget* field) {
  const QRect room = caption->contentsRect();
  const int line = caption->fontMetrics().height();
  const Qt::Alignment a = caption->alignment();
  // Where the words' middle stands within the caption's box.
  double middle = room.top() + room.height() / 2.0;
  if (a & Qt::AlignTop) middle = room.top() + line / 2.0;
  else if (a & Qt::AlignBottom) middle = room.bottom() + 1 - line / 2.0;
  const double fieldMiddle = field->y() + field->height() / 2.0;
  caption->move(caption->x(), static_cast<int>(std::lround(fieldMiddle - middle)));
}

}  // namespace tarvik::ui
