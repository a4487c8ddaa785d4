#include "mainwin/window_icons.h"

#include <QWidget>

#include "platform/ui/icon_registry.h"

namespace tarvik::mainwin {

QIcon ChildWindowIcon(const QWidget* window) {
  struct WindowIcon {
    const char* windowClass;
    bool tool;  // a toolbar picture, else an object kind's
    const char* key;
  };
  static const WindowIcon kIcons[] = {
      {"frmSQLWindow", true, "sql"},
      {"frmPLSQLDebuger", true, "stepinto"},
      {"frmProcedure", false, "procedure"},  // a program file: no kind known
  };
  // "tarvik::worksheets::frmSQLWindow" gives "frmSQLWindow".
  QString windowClass = QString::fromLatin1(window->metaObject()->className());
  windowClass = windowClass.mid(windowClass.lastIndexOf(QLatin1Char(':')) + 1);
  for (const WindowIcon& icon : kIcons)
    if (windowClass == QLatin1String(icon.windowClass))
      return (icon.tool ? ui::ToolbarImages() : ui::ImageList1()).get(QString::fromLatin1(icon.key));
  return QIcon();
}

}  // namespace tarvik::mainwin
