#pragma once
// The index and cluster editors on a main window logged on to a fresh
// demo database, opened as the browser and the main menu open them, and
// edited as the user edits them.

#include "core/messages.h"
#include "editors/editor_window_fixture.h"
#include "editors/storage/frm_cluster.h"
#include "editors/storage/frm_index.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/flexgrid_data.h"
#include "platform/ui/list_view.h"
#include "platform/ui/tab_strip.h"
#include "platform/ui/vb_types.h"

namespace tarvik::test {

class StorageEditorTest : public EditorWindowTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(db.isValid()) << db.error().toStdString();
    editors::RegisterStorageWindows();
  }

  editors::frmIndex* OpenIndex(const QString& mode, const QString& owner, const QString& name,
                               const QString& database = QString()) {
    return OpenEditor<editors::frmIndex>("INDEX", mode, owner, name, database);
  }
  editors::frmCluster* OpenCluster(const QString& mode, const QString& owner, const QString& name,
                                   const QString& database = QString()) {
    return OpenEditor<editors::frmCluster>("CLUSTER", mode, owner, name, database);
  }

  // Types into a grid cell: the cell becomes current, opens and takes the text.
  static void TypeCell(ui::FlexGrid* grid, int row, int col, const QString& text) {
    grid->setRowCol(row, col);
    grid->editCell();
    grid->setEditText(text);
    grid->finishEditing(true);
  }
  // The data rows of a grid, cells from column 1 joined by "|".
  static QString Rows(const ui::FlexGrid* grid) {
    QStringList rows;
    for (int r = 1; r < grid->rows(); ++r) {
      if (grid->rowHidden(r)) continue;
      QStringList cells;
      for (int c = 1; c < grid->cols(); ++c) cells << grid->textMatrix(r, c);
      rows << cells.join('|');
    }
    return rows.join('\n');
  }
  static QStringList Tabs(const ui::TabStrip* tabs) {
    QStringList captions;
    for (int i = 1; i <= tabs->count(); ++i) captions << tabs->keyAt(i) + "=" + tabs->caption(i);
    return captions;
  }
  static bool Locked(const QWidget* field) {
    if (auto* text = qobject_cast<const ui::TextBox*>(field)) return text->isReadOnly();
    if (auto* combo = qobject_cast<const ui::ComboBox*>(field)) return combo->locked();
    return !field->isEnabled();
  }
};

}  // namespace tarvik::test
