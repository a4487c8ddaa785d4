#pragma once
// The library editor: an external procedure library's owner, name and
// file, its EXECUTE grants and its dependants. A library has no ALTER: a
// new file runs its CREATE OR REPLACE statement again.

#include "editors/program/program_scripts.h"
#include "editors/skeleton/editor_skeleton.h"

namespace tarvik::editors {

class frmLibrary : public EditorSkeleton {
  Q_OBJECT
 public:
  explicit frmLibrary(const core::EditorRequest& request, QWidget* parent = nullptr);

  ui::TextBox* txtFileName = nullptr;

  bool BuildCreateStatement(QString& text) override;
  bool BuildAlterStatement(QString& text) override;
  LibraryScriptState ScriptState() const;

 protected:
  void LoadFields() override;
  QString NewObjectOwner() const override { return QStringLiteral("SYS"); }
};

// The load's query; the link suffix follows ALL_LIBRARIES.
QString LibraryQuery(const QString& linkSuffix);

}  // namespace tarvik::editors
