// Every object editor as a user first sees it: a new one of each kind and
// a loaded one of the kinds the demo holds open at their size inside the
// workspace, and no page shows overlapping or cut controls. The suite runs
// this file a second time at 144 DPI (QT_FONT_DPI=144).

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QRegularExpression>
#include <QSet>
#include <functional>
#include <memory>
#include <utility>

#include "app/startup.h"
#include "core/globals.h"
#include "core/logon.h"
#include "core/frmabout.h"
#include "core/frmcolselect.h"
#include "core/frmconnect.h"
#include "core/frmedit.h"
#include "core/frmproperty.h"
#include "core/frmrename.h"
#include "core/frmselectitem.h"
#include "core/frmsetting.h"
#include "core/object_kinds.h"
#include "editors/framework/editor_request.h"
#include "editors/table/frm_storage.h"
#include "mainwin/frm_oracle.h"
#include "mainwin/single_windows.h"
#include "platform/ui/message_box.h"
#include "platform/ui/rich_text.h"
#include "platform/ui/tab_strip.h"
#include "platform/ui/twips.h"
#include "support/demo_database.h"
#include "support/layout_check.h"
#include "support/program_folder.h"
#include "worksheets/frm_explain_plan.h"
#include "worksheets/frm_pivot_window.h"
#include "worksheets/worksheet_window.h"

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
    faults << PageFaults(child, what, frame);
    for (QString& fault : faults) fault.prepend(what + QStringLiteral(" "));
    frame->close();
    QApplication::processEvents();
    return faults;
  }

  // The faults of a window on every page of each of its tab strips. With
  // TARVIK_SHOT_DIR set, each page is also saved there as the user sees it
  // (`shown`: the MDI frame, or the dialog itself).
  static QStringList PageFaults(QWidget* child, const QString& what, QWidget* shown) {
    QStringList faults;
    const QString shots = qEnvironmentVariable("TARVIK_SHOT_DIR");
    auto check = [&](const QString& page) {
      QApplication::processEvents();
      for (const QString& fault : LayoutFaults(child))
        faults << (page.isEmpty() ? fault : page + QStringLiteral(": ") + fault);
      if (!shots.isEmpty()) {
        QString file = what + (page.isEmpty() ? QString() : QStringLiteral(" ") + page);
        file.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_.-]+")), QStringLiteral("_"));
        shown->grab().save(shots + QChar('/') + file + QStringLiteral(".png"));
      }
    };
    const QList<ui::TabStrip*> strips = child->findChildren<ui::TabStrip*>();
    bool checked = false;
    for (ui::TabStrip* tabs : strips) {
      if (!tabs->isVisibleTo(child)) continue;
      const int current = tabs->selectedIndex();
      for (int i = 1; i <= tabs->count(); ++i) {
        tabs->select(i);
        check(tabs->keyAt(i));
      }
      tabs->select(current);
      checked = true;
    }
    if (!checked) check(QString());
    faults.removeDuplicates();
    return faults;
  }

  QWidget* main_child() const {
    QMdiSubWindow* frame = main->mdiArea()->activeSubWindow();
    return frame ? frame->widget() : nullptr;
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

// Every other window as a user first sees it: the worksheets with a
// result, the plan and pivot windows, the tool and monitor windows, export
// and import, the debugger, the dialogs and the main window itself.
TEST_F(WindowLayout, EveryOtherWindowShowsNothingOverlappingOrCut) {
  QStringList faults;
  auto run = [this](const QString& sql) {
    auto* sheet = qobject_cast<worksheets::WorksheetWindow*>(main_child());
    if (!sheet) return;
    sheet->Form_Activate();
    sheet->txtSQL()->setText(sql);
    sheet->subToolbar(QStringLiteral("execute"));
  };
  const QString query = QStringLiteral("SELECT EMPNO, ENAME, JOB, MGR, HIREDATE, SAL, COMM, DEPTNO FROM EMP");
  // Windows of the workspace, each opened as its menu or a caller opens it.
  const std::pair<const char*, std::function<void()>> children[] = {
      {"frmSQLWindow", [&] { main->mnuNew_Click(1); run(query); }},
      {"frmSQLWindowOO4O", [&] { main->mnuNew_Click(2); run(query); }},
      {"frmSQLWindowMS", [&] { editors::OpenEditorWindow(QStringLiteral("frmSQLWindowMS")); run(query); }},
      {"frmPivotWindow",
       [&] {
         main->mnuNew_Click(3);
         auto* pivot = qobject_cast<worksheets::frmPivotWindow*>(main_child());
         if (!pivot) return;
         pivot->txtSQL()->setText(QStringLiteral("SELECT DEPTNO, JOB, SAL FROM EMP"));
         pivot->subToolbar(QStringLiteral("execute"));
         pivot->lblBorder_DragDrop(worksheets::PivotRowFields, 1, 100, 100);
         pivot->lblBorder_DragDrop(worksheets::PivotColumnFields, 2, 100, 100);
         pivot->lblBorder_DragDrop(worksheets::PivotDataField, 3, 100, 100);
         pivot->RunPivot(QStringLiteral("first"));
       }},
      {"frmExplainPlan",
       [&] {
         main->mnuNew_Click(6);
         auto* plan = qobject_cast<worksheets::frmExplainPlan*>(main_child());
         if (!plan) return;
         plan->Form_Activate();
         plan->txtSQL()->setText(QStringLiteral("SELECT E.ENAME, D.DNAME FROM EMP E, DEPT D WHERE E.DEPTNO = D.DEPTNO"));
         plan->subToolbar(QStringLiteral("execute"));
       }},
      {"frmPLSQLDebuger", [&] { main->mnuTools_Click(1); }},
      {"frmExport", [&] { main->mnuTools_Click(3); }},
      {"frmImport", [&] { main->mnuTools_Click(4); }},
      {"frmFindObject", [&] { main->mnuTools_Click(11); }},
      {"frmInvalidObject", [&] { main->mnuTools_Click(12); }},
      {"frmComments", [&] { main->mnuTools_Click(13); }},
      {"frmObjectPrivilege", [&] { main->mnuTools_Click(14); }},
      {"frmPartition", [&] { main->mnuTools_Click(15); }},
      {"frmFindSource", [&] { main->mnuTools_Click(16); }},
      {"frmSessions", [&] { main->mnuDBA_Click(1); }},
      {"frmLockedObject", [&] { main->mnuDBA_Click(2); }},
      {"frmTablespaceList", [&] { main->mnuDBA_Click(3); }},
      {"frmFreeSpace", [&] { main->mnuDBA_Click(4); }},
      {"frmLogMiner", [&] { main->mnuDBA_Click(21); }},
      {"frmDBInformation", [&] { main->mnuDBA_Click(41); }},
  };
  for (const auto& [name, open] : children) {
    open();
    faults << Faults(QString::fromLatin1(name));
  }

  // The session's lists stand free of the workspace.
  for (const char* name : {"frmSessionRole", "frmSessionPriv"}) {
    QWidget* list = mainwin::ShowSingleWindow(QString::fromLatin1(name));
    if (!list) {
      faults << QString::fromLatin1(name) + QStringLiteral(": no window");
      continue;
    }
    QApplication::processEvents();
    for (const QString& fault : PageFaults(list, QString::fromLatin1(name), list))
      faults << QString::fromLatin1(name) + QStringLiteral(" ") + fault;
    list->close();
  }

  // Dialogs, shown modeless.
  auto dialog = [&](const QString& what, QWidget* w) {
    std::unique_ptr<QWidget> owner(w);
    w->show();
    QApplication::processEvents();
    for (const QString& fault : PageFaults(w, what, w)) faults << what + QStringLiteral(" ") + fault;
  };
  dialog(QStringLiteral("frmConnect"), new core::frmConnect);
  dialog(QStringLiteral("frmSetting"), new core::frmSetting);
  dialog(QStringLiteral("frmAbout"), new core::frmAbout);
  dialog(QStringLiteral("frmColSelect"), new core::frmColSelect);
  dialog(QStringLiteral("frmEdit"), new core::frmEdit);
  dialog(QStringLiteral("frmRename"), new core::frmRename(core::EditorRequest{}));
  dialog(QStringLiteral("frmSelectItem"), new core::frmSelectItem);
  dialog(QStringLiteral("frmStorage"), new editors::frmStorage);
  dialog(QStringLiteral("frmDataWindow"), new core::frmDataWindow);
  {
    core::frmProperty* sheet = core::frmProperty::Instance(main);
    sheet->gsubSelectProperty(QStringLiteral("SELECT * FROM EMP WHERE EMPNO = 7839"));
    sheet->show();
    QApplication::processEvents();
    for (const QString& fault : PageFaults(sheet, QStringLiteral("frmProperty"), sheet))
      faults << QStringLiteral("frmProperty ") + fault;
    sheet->close();
  }

  // The main window, its browser filled.
  for (const QString& fault : PageFaults(main, QStringLiteral("frmOracle"), main))
    faults << QStringLiteral("frmOracle ") + fault;
  EXPECT_TRUE(faults.isEmpty()) << faults.join(QChar('\n')).toStdString();
}

}  // namespace
}  // namespace tarvik::test
