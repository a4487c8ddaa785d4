#pragma once
// The database link editor: a link's owner (PUBLIC for a public one),
// name, connect user and connect string as the dictionary keeps them, and
// for a new link the shared, current-user and authentication settings of
// its one CREATE DATABASE LINK statement. An existing link cannot change:
// its apply runs only privilege statements.

#include "editors/program/program_scripts.h"
#include "editors/skeleton/editor_skeleton.h"

class QGroupBox;

namespace tarvik::editors {

class frmDBLink : public EditorSkeleton {
  Q_OBJECT
 public:
  explicit frmDBLink(const core::EditorRequest& request, QWidget* parent = nullptr);

  ui::CheckBox* chkPublic = nullptr;
  ui::CheckBox* chkShared = nullptr;
  ui::CheckBox* chkCurrentUser = nullptr;
  QGroupBox* fraConnect = nullptr;
  ui::TextBox* txtConnectUser = nullptr;
  ui::TextBox* txtConnectPassword = nullptr;
  QGroupBox* fraAuthentication = nullptr;
  ui::TextBox* txtAuthUser = nullptr;
  ui::TextBox* txtAuthPassword = nullptr;
  ui::TextBox* txtConnectString = nullptr;

  bool BuildCreateStatement(QString& text) override;
  bool BuildAlterStatement(QString& text) override;
  DBLinkScriptState ScriptState() const;
  void ApplyEditMode() override;

 protected:
  void LoadFields() override;
  void FirstActivate() override;

 private:
  void PublicClicked();
  void SharedClicked();
  void CurrentUserClicked();
  // A text the box's own Change then counts against its Tag.
  void SetCounted(ui::TextBox* box, const QString& text);

  bool loading_ = false;
};

// The load's query: DBA_DB_LINKS or ALL_DB_LINKS, with the link suffix.
QString DBLinkQuery(bool dba, const QString& linkSuffix);

}  // namespace tarvik::editors
