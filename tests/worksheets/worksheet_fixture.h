#pragma once
// The worksheet tests' fixture: a fresh demo database, SCOTT logged on as
// the main connection, the row markers set and every message box recorded.

#include <gtest/gtest.h>

#include <memory>

#include "core/globals.h"
#include "core/logon.h"
#include "core/mainhooks.h"
#include "core/queries.h"
#include "platform/ado/connection.h"
#include "platform/ado/recordset.h"
#include "platform/ui/controls.h"
#include "platform/ui/status_bar.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/message_box.h"
#include "platform/ui/rich_text.h"
#include "platform/ui/toolbar.h"
#include "support/demo_database.h"
#include "support/program_folder.h"
#include "worksheets/frm_sql_window.h"

namespace tarvik::worksheets {

class WorksheetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(db_.isValid()) << db_.error().toStdString();
    core::ProgramFolder = folder_.path();
    core::SetRowStateMarkers();
    ASSERT_TRUE(core::LogOn(QStringLiteral("SCOTT"), QStringLiteral("TIGER"), QStringLiteral("ORCL"),
                            core::MainConnection));
    boxes_ = std::make_unique<ui::MsgBoxRecorder>();
  }
  void TearDown() override {
    boxes_.reset();
    core::mainWindowHooks().EnableToolbarButton = nullptr;
    core::mainWindowHooks().EnableSessionItem = nullptr;
    core::FetchPageSize = 100;
    core::OpenFilePath.clear();
    core::Disconnect();
  }

  // A worksheet given a text before its first activation, activated.
  template <typename Window = frmSQLWindow>
  static std::unique_ptr<Window> Run(const QString& sql) {
    auto window = std::make_unique<Window>();
    window->txtSQL()->setText(sql);
    window->Form_Activate();
    return window;
  }
  // Runs another text in the window, as F5 does.
  static void Execute(WorksheetWindow& window, const QString& sql) {
    window.txtSQL()->setText(sql);
    window.subToolbar(QStringLiteral("execute"));
  }
  static void MainExecute(const QString& sql) { core::MainConnection->Execute(sql); }
  // A statement's single value on the main connection, or on the window's session.
  static QString Main(const QString& sql) { return core::QueryScalar(sql); }
  static QString Own(const frmSQLWindow& window, const QString& sql) {
    return core::QueryScalar(sql, window.WorksheetConnection().get());
  }
  static bool On(const WorksheetWindow& window, const char* key) {
    return window.Toolbar()->buttonEnabled(QString::fromLatin1(key));
  }
  // Types a text into a cell as the user does; false when the cell refuses.
  static bool Type(WorksheetWindow& window, int row, int col, const QString& text) {
    ui::FlexGrid* fg = window.fg();
    fg->setRowCol(row, col);
    fg->editCell();
    if (!fg->isEditing()) return false;
    fg->setEditText(text);
    fg->finishEditing(true);
    return true;
  }
  static QString Marker(const WorksheetWindow& window, int row) { return window.fg()->textMatrix(row, 0); }

  test::DemoDatabase db_;
  test::TempProgramFolder folder_;
  std::unique_ptr<ui::MsgBoxRecorder> boxes_;
};

}  // namespace tarvik::worksheets
