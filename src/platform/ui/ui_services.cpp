#include "platform/ui/ui_services.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>

namespace tarvik::ui {

namespace MousePointer {
namespace {
bool g_hourglass = false;
}

void setHourglass(bool on) {
  if (on == g_hourglass) return;
  g_hourglass = on;
  if (on) QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
  else QApplication::restoreOverrideCursor();
}

bool isHourglass() { return g_hourglass; }
}  // namespace MousePointer

namespace Clipboard {
void clear() { QApplication::clipboard()->clear(); }
void setText(const QString& text) { QApplication::clipboard()->setText(text); }
QString getText() { return QApplication::clipboard()->text(); }
}  // namespace Clipboard

void PumpEvents() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

}  // namespace tarvik::ui
