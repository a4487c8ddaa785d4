#pragma once
// A main window logged on to a fresh demo database, and what every
// editor's test does as the user does: opens an editor as the browser's
// popup does, types into its fields, presses its toolbar and reads the
// scripts it builds.

#include <string>
#include <vector>

#include "core/dialogs/dialog_support.h"
#include "core/frmedit.h"
#include "editors/framework/editor_request.h"
#include "editors/framework/qstring_printer.h"
#include "editors/skeleton/editor_skeleton.h"
#include "mainwin/main_window_fixture.h"
#include "platform/ui/controls.h"
#include "platform/ui/rich_text.h"
#include "platform/ui/toolbar.h"

namespace tarvik::test {

class EditorWindowTest : public MainWindowTest {
 protected:
  // Opens the editor of `type` as the browser's popup does; the request
  // carries the object's key when `objectId` is given. The window is the
  // active child.
  template <typename Window>
  Window* OpenEditor(const QString& type, const QString& mode, const QString& owner, const QString& name,
                     const QString& database = QString(), const QString& objectId = QString()) {
    core::EditorRequest request;
    request.RequestDatabase = database.isEmpty() ? Root() : database;
    request.RequestOwner = owner;
    request.RequestType = type;
    request.RequestName = name;
    request.RequestObjectId = objectId;
    editors::OpenObjectEditor(request, mode);
    return qobject_cast<Window*>(ActiveChild());
  }
  // The key the browser gives an object: its OBJECT_ID.
  static QString ObjectId(const QString& owner, const QString& name, const QString& type) {
    return Value("SELECT OBJECT_ID FROM ALL_OBJECTS WHERE OWNER = '" + owner + "' AND OBJECT_NAME = '" + name +
                 "' AND OBJECT_TYPE = '" + type + "'");
  }

  // A statement of another session, as SYSTEM.
  static void AsSystem(const std::string& sql) {
    auto session = server::logon("ORCL", "SYSTEM", "MANAGER");
    std::vector<server::Param> none;
    session->execute(sql, none);
    session->close();
  }

  // The user enters a field and types a new value.
  static void Type(ui::TextBox* field, const QString& text) {
    emit field->GotFocus();
    field->setText(text);
  }
  static void Type(ui::ComboBox* field, const QString& text) {
    emit field->GotFocus();
    field->setText(text);
  }
  static void Type(ui::RichTextBox* box, const QString& text) {
    box->setFocus();
    box->setText(text);
  }
  static void Tick(ui::CheckBox* box, int value) {
    emit box->GotFocus();
    box->setValue(value);
  }
  // The user changes the window's field of that name: ticks or clears a
  // check box ("1" or "0"), types into a text or combo box.
  static void SetField(QWidget* w, const char* name, const QString& value) {
    QWidget* field = w->findChild<QWidget*>(name);
    if (auto* box = qobject_cast<ui::CheckBox*>(field))
      Tick(box, value.toInt());
    else if (auto* combo = qobject_cast<ui::ComboBox*>(field))
      Type(combo, value);
    else if (auto* text = qobject_cast<ui::TextBox*>(field))
      Type(text, value);
    else
      ADD_FAILURE() << "no field " << name;
  }

  static bool Enabled(const editors::EditorSkeleton* w, const char* key) { return w->Toolbar->buttonEnabled(key); }
  static bool Visible(const editors::EditorSkeleton* w, const char* key) { return w->Toolbar->buttonVisible(key); }

  // The scripts the builders give for the window's state.
  static QString CreateText(editors::EditorSkeleton* w) {
    QString text;
    EXPECT_TRUE(w->BuildCreateStatement(text));
    return text;
  }
  static QString AlterText(editors::EditorSkeleton* w) {
    QString text;
    EXPECT_TRUE(w->BuildAlterStatement(text));
    return text;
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

  // The last box's text, for a failure message.
  std::string LastBox() const { return boxes.count() ? boxes.last().prompt.toStdString() : std::string(); }
};

}  // namespace tarvik::test
