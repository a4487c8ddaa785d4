#pragma once
// The main window logged on to a fresh demo database with the tool windows
// and the program editor registered, and what the tests do as the user.

#include <QApplication>
#include <QCoreApplication>
#include <QMdiSubWindow>

#include "editors/framework/qstring_printer.h"
#include "editors/program/frm_procedure.h"
#include "mainwin/main_window_fixture.h"
#include "mainwin/single_windows.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/list_view.h"
#include "platform/ui/toolbar.h"
#include "tools/tool_windows.h"

namespace tarvik::test {

class ToolsTest : public MainWindowTest {
 protected:
  void SetUp() override {
    savedFonts_ = {core::ObjectFont, core::GridFont};
    tools::RegisterToolWindows();
    editors::RegisterProgramWindows();
    core::SetRowStateMarkers();
  }
  void TearDown() override {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->windowFlags() & Qt::WindowStaysOnTopHint) delete w;
    MainWindowTest::TearDown();
    core::ObjectFont = savedFonts_[0];
    core::GridFont = savedFonts_[1];
  }

  // Opens a Tools menu window as the menu does, and activates it.
  template <typename Window>
  Window* OpenTool(int toolsItem) {
    window->mnuTools_Click(toolsItem);
    auto* w = qobject_cast<Window*>(ActiveChild());
    if (w) w->Form_Activate();
    return w;
  }

  // Item texts with their icons, "TEXT|icon".
  static QStringList Items(const ui::ListView* list) {
    QStringList items;
    for (int i = 1; i <= list->count(); ++i) items << list->itemAt(i)->text() + "|" + list->itemAt(i)->smallIcon();
    return items;
  }
  static ui::ListItem* ItemNamed(const ui::ListView* list, const QString& text, const QString& tag) {
    for (int i = 1; i <= list->count(); ++i)
      if (list->itemAt(i)->text() == text && list->itemAt(i)->tag() == tag) return list->itemAt(i);
    return nullptr;
  }
  // A grid's rows below the header, cells joined by "|" from column `from`.
  static QStringList Rows(const ui::FlexGrid* grid, int from = 1, int firstRow = 1) {
    QStringList rows;
    for (int r = firstRow; r < grid->rows(); ++r) {
      QStringList cells;
      for (int c = from; c < grid->cols(); ++c) cells << grid->textMatrix(r, c);
      rows << cells.join("|");
    }
    return rows;
  }
  static QString Status(const QString& owner, const QString& name, const QString& type) {
    return Value("SELECT STATUS FROM ALL_OBJECTS WHERE OWNER = '" + owner + "' AND OBJECT_NAME = '" + name +
                 "' AND OBJECT_TYPE = '" + type + "'");
  }
  static QString ObjectId(const QString& owner, const QString& name, const QString& type) {
    return Value("SELECT OBJECT_ID FROM ALL_OBJECTS WHERE OWNER = '" + owner + "' AND OBJECT_NAME = '" + name +
                 "' AND OBJECT_TYPE = '" + type + "'");
  }
  std::string LastBox() const { return boxes.count() ? boxes.last().prompt.toStdString() : std::string(); }
  static void CloseTool(QWidget* w) {
    auto* frame = qobject_cast<QMdiSubWindow*>(w->parentWidget());
    (frame ? static_cast<QWidget*>(frame) : w)->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

 private:
  std::vector<core::FontSetting> savedFonts_;
};

}  // namespace tarvik::test
