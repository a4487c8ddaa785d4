#pragma once

#include <QString>

namespace tarvik::ui {

// The global hourglass. It does not nest: one set shows it, one reset
// removes it, however often it was set.
namespace MousePointer {
void setHourglass(bool on);
bool isHourglass();
}  // namespace MousePointer

// Shows the hourglass for a piece of work and puts the pointer back as it
// was on every way out, exceptions included; guards may nest.
class HourglassGuard {
 public:
  HourglassGuard() : was_(MousePointer::isHourglass()) { MousePointer::setHourglass(true); }
  ~HourglassGuard() { MousePointer::setHourglass(was_); }
  HourglassGuard(const HourglassGuard&) = delete;
  HourglassGuard& operator=(const HourglassGuard&) = delete;

 private:
  bool was_;
};

// The system clipboard, plain text only.
namespace Clipboard {
void clear();
void setText(const QString& text);
QString getText();
}  // namespace Clipboard

// Lets pending events run during long work (paints, clicks on Break).
// Handlers may re-enter; windows guard themselves with busy flags.
void PumpEvents();

}  // namespace tarvik::ui
