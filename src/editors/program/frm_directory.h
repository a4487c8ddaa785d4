#pragma once
// The directory editor: a SYS directory object's name and server path,
// its READ and WRITE grants and its dependants. A directory has no ALTER:
// a new path runs its CREATE OR REPLACE statement again.

#include "editors/program/program_scripts.h"
#include "editors/skeleton/editor_skeleton.h"

namespace tarvik::editors {

class frmDirectory : public EditorSkeleton {
  Q_OBJECT
 public:
  explicit frmDirectory(const core::EditorRequest& request, QWidget* parent = nullptr);

  ui::TextBox* txtPath = nullptr;

  bool BuildCreateStatement(QString& text) override;
  bool BuildAlterStatement(QString& text) override;
  DirectoryScriptState ScriptState() const;

 protected:
  void LoadFields() override;
  QString NewObjectOwner() const override { return QStringLiteral("SYS"); }
};

// The load's query; the link suffix follows ALL_DIRECTORIES.
QString DirectoryQuery(const QString& linkSuffix);

}  // namespace tarvik::editors
