#pragma once
// Editors on the editor base, on a main window logged on to a fresh demo
// database, and what their tests do as the user does. A family's tests
// register its windows.

#include <QMdiSubWindow>

#include "editors/editor_window_fixture.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/tab_strip.h"

namespace tarvik::test {

class EditorTest : public EditorWindowTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(db.isValid()) << db.error().toStdString();
  }

  // Adds a privilege row as the user does: "add" on the Privileges page,
  // then the grantee and privilege typed.
  static void AddGrant(editors::EditorSkeleton* w, const QString& grantee, const QString& privilege) {
    w->tabObject->select("privilege");
    w->Toolbar->click("add");
    const int row = w->fgPriv->rows() - 1;
    for (const auto& [col, text] : {std::pair{2, grantee}, std::pair{3, privilege}}) {
      bool cancel = false;
      w->GuardPrivilegeEdit(row, col, &cancel);
      ASSERT_FALSE(cancel);
      w->fgPriv->setTextMatrix(row, col, text);
      w->CountPrivilegeEdit(row, col);
    }
  }
  // A grid's rows from `from`, cells from column `from`, joined by "|".
  static QString Rows(const ui::FlexGrid* grid, int from = 1) {
    QStringList rows;
    for (int r = from; r < grid->rows(); ++r) {
      QStringList cells;
      for (int c = from; c < grid->cols(); ++c) cells << grid->textMatrix(r, c);
      rows << cells.join('|');
    }
    return rows.join('\n');
  }
  // The text the script preview shows; the viewer's OK button is hidden.
  static QString Preview(editors::EditorSkeleton* w) {
    bool okShown = true;
    const QString shown = Script(w, &okShown);
    EXPECT_FALSE(okShown);
    return shown;
  }
};

}  // namespace tarvik::test
