#pragma once
// The index and cluster editors on a main window logged on to a fresh
// demo database, opened as the browser and the main menu open them, and
// edited as the user edits them.

#include "core/frmedit.h"
#include "core/messages.h"
#include "core/dialogs/dialog_support.h"
#include "editors/framework/editor_request.h"
#include "editors/framework/qstring_printer.h"
#include "editors/storage/frm_cluster.h"
#include "editors/storage/frm_index.h"
#include "mainwin/main_window_fixture.h"
#include "platform/ui/controls.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/flexgrid_data.h"
#include "platform/ui/list_view.h"
#include "platform/ui/tab_strip.h"
#include "platform/ui/toolbar.h"
#include "platform/ui/vb_types.h"

namespace tarvik::test {

class StorageEditorTest : public MainWindowTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(db.isValid()) << db.error().toStdString();
    editors::RegisterStorageWindows();
  }

  template <typename Window>
  Window* Open(const QString& type, const QString& mode, const QString& owner, const QString& name,
               const QString& database = QString()) {
    core::RequestDatabase = database.isEmpty() ? Root() : database;
    core::RequestOwner = owner;
    core::RequestType = type;
    core::RequestName = name;
    editors::OpenObjectEditor(mode);
    return qobject_cast<Window*>(ActiveChild());
  }
  editors::frmIndex* OpenIndex(const QString& mode, const QString& owner, const QString& name,
                               const QString& database = QString()) {
    return Open<editors::frmIndex>("INDEX", mode, owner, name, database);
  }
  editors::frmCluster* OpenCluster(const QString& mode, const QString& owner, const QString& name,
                                   const QString& database = QString()) {
    return Open<editors::frmCluster>("CLUSTER", mode, owner, name, database);
  }

  // The user enters a field and changes it.
  static void Type(ui::TextBox* field, const QString& text) {
    emit field->GotFocus();
    field->setText(text);
  }
  static void Type(ui::ComboBox* field, const QString& text) {
    emit field->GotFocus();
    field->setText(text);
  }
  static void Tick(ui::CheckBox* box, int value) {
    emit box->GotFocus();
    box->setValue(value);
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
  static bool Enabled(const editors::EditorSkeleton* w, const char* key) { return w->Toolbar->buttonEnabled(key); }
  static bool Visible(const editors::EditorSkeleton* w, const char* key) { return w->Toolbar->buttonVisible(key); }
  static bool Locked(const QWidget* field) {
    if (auto* text = qobject_cast<const ui::TextBox*>(field)) return text->isReadOnly();
    if (auto* combo = qobject_cast<const ui::ComboBox*>(field)) return combo->locked();
    return !field->isEnabled();
  }
  // Runs a statement as SYSTEM on a session of its own.
  static void AsSystem(const std::string& sql) {
    auto session = server::logon("ORCL", "SYSTEM", "MANAGER");
    std::vector<server::Param> none;
    session->execute(sql, none);
    session->close();
  }
  // What the script key shows in the viewer, and whether its OK button was there.
  static QString Script(editors::EditorSkeleton* w, bool* okShown = nullptr) {
    QString shown;
    NextModal modal([&](QWidget* dialog) {
      auto* viewer = qobject_cast<core::frmEdit*>(dialog);
      ASSERT_NE(viewer, nullptr);
      shown = core::ValueEditorText;
      if (okShown) *okShown = !viewer->cmdOK->isHidden();
      viewer->cmdCancel->click();
    });
    w->Toolbar->click("script");
    return modal.fired() ? shown : QString("(no viewer)");
  }
};

}  // namespace tarvik::test
