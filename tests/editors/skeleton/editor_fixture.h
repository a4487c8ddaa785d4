#pragma once
// A main window logged on to a fresh demo database with the editor base's
// windows registered, and what the editors' tests do as the user does.

#include <QMdiSubWindow>

#include "core/dialogs/dialog_support.h"
#include "core/frmedit.h"
#include "editors/framework/editor_request.h"
#include "editors/framework/qstring_printer.h"
#include "editors/skeleton/frm_sequence.h"
#include "mainwin/main_window_fixture.h"
#include "platform/ui/controls.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/rich_text.h"
#include "platform/ui/tab_strip.h"
#include "platform/ui/toolbar.h"

namespace tarvik::test {

class EditorTest : public MainWindowTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(db.isValid()) << db.error().toStdString();
    editors::RegisterSkeletonWindows();
  }

  // Opens the editor of `type` as the browser's popup does; the request
  // carries the object's key when `objectId` is given.
  template <typename Window>
  Window* OpenEditor(const QString& type, const QString& mode, const QString& owner, const QString& name,
                     const QString& database = QString(), const QString& objectId = QString()) {
    core::RequestDatabase = database.isEmpty() ? Root() : database;
    core::RequestOwner = owner;
    core::RequestType = type;
    core::RequestName = name;
    core::RequestObjectId = objectId;
    editors::OpenObjectEditor(mode);
    return qobject_cast<Window*>(ActiveChild());
  }

  static void Run(const QString& sql) { core::MainConnection->Execute(sql); }
  // The user enters a field and types a new value.
  static void Type(ui::TextBox* box, const QString& text) {
    emit box->GotFocus();
    box->setText(text);
  }
  static void Type(ui::RichTextBox* box, const QString& text) {
    box->setFocus();
    box->setText(text);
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
    QString shown;
    bool okShown = true;
    NextModal modal([&](QWidget* dialog) {
      auto* viewer = qobject_cast<core::frmEdit*>(dialog);
      shown = core::ValueEditorText;
      okShown = !viewer->cmdOK->isHidden();
      viewer->cmdCancel->click();
    });
    w->Toolbar->click("script");
    EXPECT_TRUE(modal.fired());
    EXPECT_FALSE(okShown);
    return shown;
  }
  // The last box's text, for a failure message.
  std::string LastBox() const { return boxes.count() ? boxes.last().prompt.toStdString() : std::string(); }
};

}  // namespace tarvik::test
