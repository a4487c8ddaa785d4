#pragma once
// The schema editors (sequence, synonym, view, materialized view) on the
// editors' fixture, and a view's script state over grids a test fills.

#include <QScopedValueRollback>

#include "core/globals.h"
#include "editors/editor_fixture.h"
#include "editors/framework/object_grants.h"
#include "editors/schema/frm_sequence.h"
#include "platform/ui/flexgrid_data.h"

namespace tarvik::test {

class SchemaEditorTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    editors::RegisterSchemaWindows();
  }
};

// A view's (or materialized view's) state for its builders, logged on as
// SCOTT. Columns are "NAME|comment" and grants "GRANTEE|PRIVILEGE" (a
// leading "-" marks a deleted row); the loaded lists fill the twins.
struct ViewStateFixture {
  ViewStateFixture(const QStringList& columnRows, const QStringList& loadedColumns, const QStringList& grantRows,
                   const QStringList& loadedGrants) {
    Fill(columns, columnRows, 1, 5);
    Fill(columnsBack, loadedColumns, 1, 5);
    Fill(privileges, grantRows, editors::kPrivGrantee, editors::kPrivPrivilege);
    Fill(privilegesBack, loadedGrants, editors::kPrivGrantee, editors::kPrivPrivilege);
    state.columns = &columns;
    state.columnsBack = &columnsBack;
    state.privileges = &privileges;
    state.privilegesBack = &privilegesBack;
  }
  static void Fill(ui::FlexGridData& grid, const QStringList& rows, int first, int second) {
    grid.setCols(6);
    grid.setRows(int(rows.size()) + 1);
    for (int r = 1; r <= rows.size(); ++r) {
      QString row = rows[r - 1];
      grid.setRowHidden(r, row.startsWith('-'));
      if (row.startsWith('-')) row.remove(0, 1);
      grid.setTextMatrix(r, first, row.section('|', 0, 0));
      grid.setTextMatrix(r, second, row.section('|', 1));
    }
  }

  QScopedValueRollback<QString> user{core::CurrentUser, QStringLiteral("SCOTT")};
  ui::FlexGridData columns, columnsBack, privileges, privilegesBack;
  editors::MViewScriptState state;
};

}  // namespace tarvik::test
