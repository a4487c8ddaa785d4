// Every object editor as a user first sees it: a new one of each kind and
// a loaded one of the kinds the demo holds open at their size inside the
// workspace, and no page shows overlapping or cut controls. The suite runs
// this file a second time at 144 DPI (QT_FONT_DPI=144).

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSet>
#include <memory>

#include "app/startup.h"
#include "core/globals.h"
#include "core/logon.h"
#include "core/object_kinds.h"
#include "editors/framework/editor_request.h"
#include "mainwin/frm_oracle.h"
#include "platform/ui/message_box.h"
#include "platform/ui/tab_strip.h"
#include "platform/ui/twips.h"
#include "support/demo_database.h"
#include "support/layout_check.h"
#include "support/program_folder.h"

namespace tarvik::test {
namespace {

class WindowLayout : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(db.isValid());
    mainwin::frmOracle::logonDialog() = [this](QWidget*) {
      core::ProgramFolder = folder.path();
      core::LogOn(QStringLiteral("SYSTEM"), QStringLiteral("MANAGER"), QStringLiteral("ORCL"), core::MainConnection);
    };
    app::initApplication(*qApp);
    window.reset(app::createStartupWindow());
    ASSERT_NE(window, nullptr);
    window->resize(1600, 1100);
    window->show();
    main = qobject_cast<mainwin::frmOracle*>(window.get());
    ASSERT_NE(main, nullptr);
  }
  void TearDown() override {
    window.reset();
    core::Disconnect();
    mainwin::frmOracle::logonDialog() = nullptr;
  }

  // The faults of every page of the active child, and of its size and place.
  QStringList Faults(const QString& what) {
    QApplication::processEvents();
    QMdiSubWindow* frame = main->mdiArea()->activeSubWindow();
    if (!frame || !frame->widget()) return {what + QStringLiteral(": no window")};
    QWidget* child = frame->widget();
    QStringList faults;
    const QSize least = ui::Twips::toPixels(QSize(7500, 6180));
    if (child->width() < least.width() || child->height() < least.height())
      faults << QStringLiteral("opens at %1x%2 px").arg(child->width()).arg(child->height());
    if (!QRect(QPoint(), main->mdiArea()->viewport()->size()).contains(frame->geometry()))
      faults << QStringLiteral("frame outside the workspace");
    auto* tabs = child->findChild<ui::TabStrip*>(QStringLiteral("tabObject"));
    const int pages = tabs ? tabs->count() : 1;
    for (int i = 1; i <= pages; ++i) {
      if (tabs) tabs->select(i);
      QApplication::processEvents();
      for (const QString& fault : LayoutFaults(child))
        faults << (tabs ? tabs->keyAt(i) + QStringLiteral(": ") : QString()) + fault;
    }
    faults.removeDuplicates();
    for (QString& fault : faults) fault.prepend(what + QStringLiteral(" "));
    frame->close();
    QApplication::processEvents();
    return faults;
  }

  DemoDatabase db;
  TempProgramFolder folder;
  ui::MsgBoxRecorder boxes;
  std::unique_ptr<QWidget> window;
  mainwin::frmOracle* main = nullptr;
};

TEST_F(WindowLayout, EveryEditorOpensAtItsSizeWithNothingOverlappingOrCut) {
  // Qt draws a font DPI above 96 by scaling the window: what the user gets
  // is the twips' DPI times the scale.
  const QString dpi = qEnvironmentVariable("QT_FONT_DPI", QStringLiteral("96"));
  ASSERT_EQ(ui::Twips::dpi() * window->devicePixelRatioF(), dpi.toDouble());
  // The twips hold the design font's texts: the windows draw in its metric
  // twin, never in a fallback face.
  const QFontInfo font(QApplication::font());
  ASSERT_EQ(font.family(), QStringLiteral("Liberation Sans"));
  ASSERT_EQ(QApplication::font().pointSizeF(), 8.25);
  struct Object {
    const char* owner;
    const char* type;
    const char* name;
  };
  // Loaded objects of the demo, whose loads fill grids and lists.
  const Object loaded[] = {{"SCOTT", "TABLE", "EMP"},          {"SCOTT", "INDEX", "PK_EMP"},
                           {"SCOTT", "VIEW", "EMP_DEPT_V"},     {"SCOTT", "CLUSTER", "EMP_DEPT_CLU"},
                           {"SYSTEM", "USER", "SCOTT"}};
  QStringList faults;
  QSet<QString> seen;
  for (const core::ObjectKind& kind : core::ObjectKinds()) {
    const QString cls = QString::fromLatin1(kind.editor);
    if (cls.isEmpty() || !editors::IsEditorWindowRegistered(cls) || seen.contains(cls)) continue;
    seen.insert(cls);
    core::EditorRequest request;
    request.RequestDatabase = core::MainDatabaseName;
    request.RequestOwner = QStringLiteral("SCOTT");
    request.RequestType = QString::fromLatin1(kind.type);
    editors::OpenObjectEditor(request, QStringLiteral("new"));
    faults << Faults(cls + QStringLiteral(" new"));
  }
  for (const Object& o : loaded) {
    core::EditorRequest request;
    request.RequestDatabase = core::MainDatabaseName;
    request.RequestOwner = QString::fromLatin1(o.owner);
    request.RequestType = QString::fromLatin1(o.type);
    request.RequestName = QString::fromLatin1(o.name);
    editors::OpenObjectEditor(request, QStringLiteral("edit"));
    faults << Faults(QStringLiteral("%1.%2").arg(o.owner, o.name));
  }
  EXPECT_TRUE(faults.isEmpty()) << faults.join(QChar('\n')).toStdString();
}

}  // namespace
}  // namespace tarvik::test
