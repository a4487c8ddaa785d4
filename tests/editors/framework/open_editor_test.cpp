#include "qstring_printer.h"
#include <gtest/gtest.h>

#include <QWidget>
#include <memory>
#include <vector>

#include "core/globals.h"
#include "editors/framework/editor_request.h"
#include "platform/ui/message_box.h"

using namespace tarvik;
using namespace tarvik::core;

namespace {

// Records the boxes shown and the windows opened while a test runs.
class OpenEditorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    editors::SetEditorWindowHost([this](QWidget* w) { opened.emplace_back(w); });
    MainDatabaseName = "Orcl(local)";
    request.RequestDatabase = MainDatabaseName;
    request.RequestOwner = "SCOTT";
    request.RequestName = "EMP";
  }
  void TearDown() override {
    editors::SetEditorWindowHost(nullptr);
  }

  EditorRequest request;
  ui::MsgBoxRecorder boxes;
  std::vector<std::unique_ptr<QWidget>> opened;
};

// A stand-in editor that keeps what its load took from the request.
class FakeEditor : public QWidget {
 public:
  explicit FakeEditor(const EditorRequest& r, const QString& windowClass = QString())
      : windowClass(windowClass), name(r.RequestName), objectId(r.RequestObjectId), mode(r.RequestMode) {}
  QString windowClass, name, objectId, mode;
};

}  // namespace

TEST(EditorDispatch, TypesChooseTheirWindowExactly) {
  const std::pair<const char*, const char*> cases[] = {
      {"TABLE", "frmTable"},           {"MATERIALIZED VIEW", "frmMView"},
      {"JOB QUEUE", "frmJobQueue"},    {"JOB", "frmSchedulerJob"},
      {"PACKAGE BODY", "frmProcedure"}, {"TYPE BODY", "frmProcedure"},
      {"TRIGGER", "frmProcedure"},     {"PROFILE", "frmProfile"},
      {"table", ""},                   {"JAVA SOURCE", ""},
      {"RULE SET", ""},                {"", ""},
  };
  for (const auto& [type, cls] : cases) EXPECT_EQ(editors::EditorWindowClass(type), cls) << type;
}

TEST_F(OpenEditorTest, TypeWithoutWindowShowsUnderDevelopment) {
  request.RequestType = "JAVA SOURCE";
  editors::OpenObjectEditor(request, "edit");
  ASSERT_EQ(boxes.count(), 1);
  EXPECT_EQ(boxes.last().title, "Tarvik");
  EXPECT_EQ(boxes.last().prompt, QString(6, ' ') + "개 발 중 . . ." + QString(20, ' '));
  EXPECT_TRUE(opened.empty());
}

TEST_F(OpenEditorTest, RegisteredWindowOpensNewInstances) {
  editors::RegisterEditorWindow("frmSequence", [](const EditorRequest& r) { return new FakeEditor(r); });
  request.RequestType = "SEQUENCE";
  editors::OpenObjectEditor(request, "edit");
  editors::OpenObjectEditor(request, "edit");
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_NE(opened[0].get(), opened[1].get());
  EXPECT_EQ(static_cast<FakeEditor*>(opened[0].get())->name, "EMP");

  // "new" empties a name and an object key the opener left before the
  // window's load reads them.
  request.RequestObjectId = "5012";
  editors::OpenObjectEditor(request, "new");
  ASSERT_EQ(opened.size(), 3u);
  EXPECT_EQ(static_cast<FakeEditor*>(opened[2].get())->name, "");
  EXPECT_EQ(static_cast<FakeEditor*>(opened[2].get())->objectId, "");
  EXPECT_EQ(static_cast<FakeEditor*>(opened[2].get())->mode, "new");
  EXPECT_EQ(boxes.count(), 0);
}

TEST_F(OpenEditorTest, LinkedObjectsOpenViewOnly) {
  editors::RegisterEditorWindow("frmSynonym", [](const EditorRequest& r) { return new FakeEditor(r); });
  request.RequestType = "SYNONYM";
  request.RequestDatabase = "Remote";
  editors::OpenObjectEditor(request, "edit");
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(static_cast<FakeEditor*>(opened[0].get())->mode, "view");

  request.RequestDatabase.clear();  // empty also means the logged-on database
  editors::OpenObjectEditor(request, "edit");
  EXPECT_EQ(static_cast<FakeEditor*>(opened[1].get())->mode, "edit");
}

namespace {

TEST_F(OpenEditorTest, EveryTypeOfTheTableReachesItsWindow) {
  const std::pair<const char*, const char*> table[] = {
      {"TABLE", "frmTable"},
      {"CONTEXT", "frmContext"},
      {"CLUSTER", "frmCluster"},
      {"VIEW", "frmView"},
      {"MATERIALIZED VIEW", "frmMView"},
      {"INDEX", "frmIndex"},
      {"SEQUENCE", "frmSequence"},
      {"DIRECTORY", "frmDirectory"},
      {"LIBRARY", "frmLibrary"},
      {"SYNONYM", "frmSynonym"},
      {"QUEUE", "frmQueue"},
      {"CONSUMER GROUP", "frmConsumerGroup"},
      {"RESOURCE PLAN", "frmResourcePlan"},
      {"PROGRAM", "frmSchedulerProgram"},
      {"SCHEDULE", "frmSchedulerSchedule"},
      {"WINDOW", "frmSchedulerWindow"},
      {"WINDOW GROUP", "frmSchedulerWindowGroup"},
      {"JOB", "frmSchedulerJob"},
      {"JOB CLASS", "frmSchedulerJobClass"},
      {"DATABASE LINK", "frmDBLink"},
      {"JOB QUEUE", "frmJobQueue"},
      {"USER", "frmUser"},
      {"TABLESPACE", "frmTablespace"},
      {"ROLE", "frmRole"},
      {"PROFILE", "frmProfile"},
      {"PROCEDURE", "frmProcedure"},
      {"FUNCTION", "frmProcedure"},
      {"PACKAGE", "frmProcedure"},
      {"PACKAGE BODY", "frmProcedure"},
      {"TYPE", "frmProcedure"},
      {"TYPE BODY", "frmProcedure"},
      {"TRIGGER", "frmProcedure"},
  };
  std::vector<std::pair<QString, editors::EditorWindowFactory>> replaced;
  for (const auto& [type, cls] : table) {
    const QString windowClass = cls;
    replaced.emplace_back(windowClass, editors::EditorWindowFactoryOf(windowClass));
    editors::RegisterEditorWindow(windowClass, [windowClass](const EditorRequest& r) { return new FakeEditor(r, windowClass); });
  }
  for (const auto& [type, cls] : table) {
    request.RequestType = type;
    editors::OpenObjectEditor(request, "view");
    ASSERT_FALSE(opened.empty());
    const auto* window = static_cast<FakeEditor*>(opened.back().get());
    EXPECT_EQ(window->windowClass, cls) << type;
    EXPECT_EQ(window->mode, "view") << type;
  }
  EXPECT_EQ(opened.size(), std::size(table));
  EXPECT_EQ(boxes.count(), 0);
  for (auto it = replaced.rbegin(); it != replaced.rend(); ++it) {
    if (it->second)
      editors::RegisterEditorWindow(it->first, it->second);
    else
      editors::UnregisterEditorWindow(it->first);
  }
}

}  // namespace
