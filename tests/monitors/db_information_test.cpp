// The database information window: lazily loaded tabs, the probes, a
// database reached through a link, and refresh.

#include <QStringList>

#include "monitor_fixture.h"
#include "monitors/frm_db_information.h"
#include "platform/ui/tab_strip.h"

namespace tarvik::monitors {
namespace {

class DbInformation : public MonitorTest {
 protected:
  std::unique_ptr<frmDBInformation> Open(const QString& database) {
    core::EditorRequest request;
    request.RequestDatabase = database;
    auto w = std::make_unique<frmDBInformation>(request);
    w->show();
    w->Form_Activate();
    return w;
  }
  static QString Item(ui::FlexGrid* g, const QString& name) {
    for (int r = 1; r < g->rows(); ++r)
      if (g->textMatrix(r, 1) == name) return g->textMatrix(r, 2);
    return QStringLiteral("<none>");
  }
};

TEST_F(DbInformation, LoadsEachTabWhenFirstShown) {
  auto w = Open(core::MainDatabaseName);
  EXPECT_EQ(w->windowTitle(), "Database Information : " + core::MainDatabaseName);
  ui::FlexGrid* version = w->Grid(1);
  ASSERT_EQ(version->rows(), 6);
  EXPECT_EQ(version->textMatrix(1, 1), "Oracle Database 10g Enterprise Edition Release 10.2.0.1.0 - Production");
  EXPECT_EQ(version->textMatrix(0, 1), "Banner");
  for (int t = 2; t <= 9; ++t) EXPECT_FALSE(w->TabLoaded(t)) << t;

  w->tabObject()->select(2);
  ui::FlexGrid* database = w->Grid(2);
  EXPECT_EQ(database->textMatrix(0, 1) + "|" + database->textMatrix(0, 2), "Item|Value");
  EXPECT_EQ(database->cols(), 3);
  EXPECT_EQ(Item(database, "NAME"), "ORCL");
  EXPECT_EQ(Item(database, "LOG_MODE"), "ARCHIVELOG");
  w->tabObject()->select(3);
  EXPECT_EQ(Item(w->Grid(3), "INSTANCE_NAME"), "orcl");
  EXPECT_EQ(Item(w->Grid(3), "VERSION"), "10.2.0.1.0");

  w->tabObject()->select(4);
  EXPECT_EQ(Item(w->Grid(4), "Database Buffers"), "192,937,984");

  w->tabObject()->select(5);
  ui::FlexGrid* parameters = w->Grid(5);
  EXPECT_EQ(parameters->textMatrix(0, 1) + "|" + parameters->textMatrix(0, 2), "Num|Name");
  EXPECT_GT(parameters->rows(), 5);

  w->tabObject()->select(6);
  ui::FlexGrid* nls = w->Grid(6);
  EXPECT_EQ(nls->textMatrix(0, 1), "Parameter");
  int dateFormat = 0;
  for (int r = 1; r < nls->rows(); ++r)
    if (nls->textMatrix(r, 1) == "NLS_LANGUAGE") dateFormat = r;
  ASSERT_GT(dateFormat, 0);
  EXPECT_EQ(nls->textMatrix(dateFormat, 2) + "|" + nls->textMatrix(dateFormat, 3) + "|" +
                nls->textMatrix(dateFormat, 4),
            "AMERICAN|AMERICAN|AMERICAN");

  w->tabObject()->select(7);
  EXPECT_EQ(w->Grid(7)->rows(), 4);
  EXPECT_EQ(w->Grid(7)->textMatrix(0, 2), "Name");
  EXPECT_EQ(boxes_->count(), 0);
}

TEST_F(DbInformation, ShownTabsAreNotReadAgainUntilRefresh) {
  auto w = Open(core::MainDatabaseName);
  w->tabObject()->select(3);
  w->Grid(3)->setTextMatrix(1, 2, "edited");
  w->Grid(1)->setTextMatrix(1, 1, "edited");
  w->tabObject()->select(1);
  w->tabObject()->select(3);
  EXPECT_EQ(w->Grid(3)->textMatrix(1, 2), "edited");
  w->Toolbar()->click("refresh");
  EXPECT_NE(w->Grid(3)->textMatrix(1, 2), "edited") << "the shown tab reads again at once";
  EXPECT_TRUE(w->TabLoaded(3));
  EXPECT_FALSE(w->TabLoaded(1));
  EXPECT_EQ(w->Grid(1)->textMatrix(1, 1), "edited");
  w->tabObject()->select(1);
  EXPECT_NE(w->Grid(1)->textMatrix(1, 1), "edited");
}

TEST_F(DbInformation, UnreadableViewsLeaveEmptyGridsWithoutAMessage) {
  LogOnAs("SCOTT", "TIGER");
  auto w = Open(core::MainDatabaseName);
  EXPECT_GT(w->Grid(1)->rows(), 1) << "the version is public";
  for (int t = 2; t <= 9; ++t) w->tabObject()->select(t);
  EXPECT_EQ(w->Grid(5)->rows(), 0) << "the parameters lose even their header";
  for (int t : {2, 3, 4, 7, 8, 9}) EXPECT_EQ(w->Grid(t)->rows(), 1) << t;
  EXPECT_GT(w->Grid(6)->rows(), 1) << "NLS views are public";
  EXPECT_EQ(boxes_->count(), 0);
}

// REMOTE connects as SCOTT there: the version is public, the database's
// facts are not.
TEST_F(DbInformation, ReadsAnotherDatabaseThroughALink) {
  LogOnAs("SCOTT", "TIGER");
  auto w = Open("REMOTE");
  EXPECT_EQ(w->windowTitle(), "Database Information : REMOTE");
  EXPECT_EQ(w->Grid(1)->rows(), 6);
  w->tabObject()->select(2);
  EXPECT_EQ(w->Grid(2)->rows(), 1);
  w->tabObject()->select(6);
  EXPECT_GT(w->Grid(6)->rows(), 1);
  EXPECT_EQ(boxes_->count(), 0);
}

}  // namespace
}  // namespace tarvik::monitors
