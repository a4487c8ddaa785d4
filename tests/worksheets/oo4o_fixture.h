#pragma once
// The OO4O worksheet tests' fixture: the worksheet fixture's fresh demo
// database and recorded boxes, with the OO4O window, a DBA session beside
// it, and the value viewer the cell buttons open.

#include <QApplication>

#include <functional>
#include <memory>

#include "core/dialogs/dialog_support.h"
#include "core/frmedit.h"
#include "platform/oo4o/oo4o.h"
#include "server/api.h"
#include "worksheet_fixture.h"
#include "worksheets/frm_sql_window_oo4o.h"

namespace tarvik::worksheets {

class OO4OWorksheetTest : public WorksheetTest {
 protected:
  void SetUp() override {
    WorksheetTest::SetUp();
    core::ValueEditorText.clear();
    core::ValueEditorKind.clear();
    core::ValueEditorRowset.reset();
  }
  void TearDown() override {
    core::ValueEditorRowset.reset();
    dba_.reset();
    WorksheetTest::TearDown();
  }

  // A worksheet given a text before its first activation, activated.
  static std::unique_ptr<frmSQLWindowOO4O> Open(const QString& sql) { return Run<frmSQLWindowOO4O>(sql); }
  // A value read on the window's own session.
  static QString Own(const frmSQLWindowOO4O& window, const QString& sql) {
    return core::QueryScalarOO4O(sql, window.WorksheetDatabase().get());
  }

  // A session of SYSTEM beside the tool's, for what only a DBA may do.
  server::Session& Dba() {
    if (!dba_) dba_ = server::logon("ORCL", "SYSTEM", "MANAGER");
    return *dba_;
  }
  QString DbaScalar(const std::string& sql) {
    auto cursor = Dba().execute(sql);
    std::vector<server::Value> row;
    if (!cursor->fetch(row) || row.empty() || row[0].isNull()) return QString();
    return QString::fromStdString(row[0].raw());
  }
  // Kills the session that names itself with `action`.
  void KillSession(const char* action) {
    const QString sid = DbaScalar(std::string("SELECT SID || ',' || SERIAL# FROM V$SESSION WHERE ACTION = '") +
                                  action + "'");
    ASSERT_FALSE(sid.isEmpty()) << "no session with the action " << action;
    Dba().execute("ALTER SYSTEM KILL SESSION '" + sid.toStdString() + "'");
  }

  // Clicks a cell's button; `viewer` sees the value viewer it opens, which
  // is then closed. False when no viewer opened.
  static bool ClickButton(frmSQLWindowOO4O& window, int row, int col,
                          const std::function<void(core::frmEdit&)>& viewer = {}) {
    bool shown = false;
    test::NextModal modal([&](QWidget* w) {
      auto* v = qobject_cast<core::frmEdit*>(w);
      if (!v) return;
      shown = true;
      if (viewer) viewer(*v);
      v->cmdCancel->click();
    });
    window.CellButtonClick(row, col);
    return shown;
  }

  std::unique_ptr<server::Session> dba_;
  test::ScratchCurrentFolder current_;
};

}  // namespace tarvik::worksheets
