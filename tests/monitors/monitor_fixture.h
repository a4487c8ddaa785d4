#pragma once
// The monitors' fixture: a fresh demo database, SYSTEM logged on as the
// main connection, the row markers set and every message box recorded;
// further sessions are plain connections of this process or sessions of a
// child process.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QStringList>

#include <memory>

#include "core/globals.h"
#include "core/logon.h"
#include "core/queries.h"
#include "platform/ado/connection.h"
#include "platform/ado/recordset.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/message_box.h"
#include "platform/ui/toolbar.h"
#include "support/demo_database.h"
#include "support/program_folder.h"

namespace tarvik::monitors {

class MonitorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(db_.isValid()) << db_.error().toStdString();
    core::ProgramFolder = folder_.path();
    core::SetRowStateMarkers();
    LogOnAs(QStringLiteral("SYSTEM"), QStringLiteral("MANAGER"));
    boxes_ = std::make_unique<ui::MsgBoxRecorder>();
  }
  void TearDown() override {
    boxes_.reset();
    core::Disconnect();
  }

  void LogOnAs(const QString& user, const QString& password) {
    if (core::MainConnection) core::Disconnect();
    ASSERT_TRUE(core::LogOn(user, password, QStringLiteral("ORCL"), core::MainConnection));
  }

  // Another session of this process, named by module and action.
  static std::shared_ptr<ado::Connection> Connect(const QString& user, const QString& password,
                                                  const QString& action) {
    auto c = std::make_shared<ado::Connection>();
    c->setConnectionString(core::MainConnectionString(user, password, QStringLiteral("ORCL")));
    c->Open(QString(), user, password);
    core::SetModuleAdo(c.get(), QStringLiteral("Tarvik"), action);
    return c;
  }

  static QString Main(const QString& sql) { return core::QueryScalar(sql); }

  // The values of a column, by its header, over the data rows.
  static QStringList Column(ui::FlexGrid* g, const QString& header) {
    QStringList values;
    for (int c = 0; c < g->cols(); ++c)
      if (g->textMatrix(0, c) == header)
        for (int r = 1; r < g->rows(); ++r) values << g->textMatrix(r, c);
    return values;
  }
  static int ColumnOf(ui::FlexGrid* g, const QString& header) {
    for (int c = 0; c < g->cols(); ++c)
      if (g->textMatrix(0, c) == header) return c;
    return -1;
  }
  // The first data row whose column `header` holds `value`, or 0.
  static int RowWith(ui::FlexGrid* g, const QString& header, const QString& value) {
    const int c = ColumnOf(g, header);
    for (int r = 1; c >= 0 && r < g->rows(); ++r)
      if (g->textMatrix(r, c) == value) return r;
    return 0;
  }

  test::DemoDatabase db_;
  test::TempProgramFolder folder_;
  std::unique_ptr<ui::MsgBoxRecorder> boxes_;
};

}  // namespace tarvik::monitors
