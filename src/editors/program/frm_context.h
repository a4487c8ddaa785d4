#pragma once
// The application context editor: a SYS context's namespace, the package
// that alone may set its values and its type; the package as its
// References. A context has no ALTER: another package or type runs its
// CREATE OR REPLACE statement again.

#include "editors/program/program_scripts.h"
#include "editors/skeleton/editor_skeleton.h"

namespace tarvik::editors {

class frmContext : public EditorSkeleton {
  Q_OBJECT
 public:
  explicit frmContext(const core::EditorRequest& request, QWidget* parent = nullptr);

  ui::ComboBox* cboPackageOwner = nullptr;
  ui::ComboBox* cboPackageName = nullptr;
  ui::ComboBox* cboContextType = nullptr;

  bool BuildCreateStatement(QString& text) override;
  bool BuildAlterStatement(QString& text) override;
  ContextScriptState ScriptState() const;
  // The package behind the context, read where the context was read.
  void FillReferencesList();

 protected:
  void LoadFields() override;
  void FinishLoad() override { FillReferencesList(); }
  void FirstActivate() override;
  QString NewObjectOwner() const override { return QStringLiteral("SYS"); }

 private:
  void PackageOwnerChosen();
};

// The load's query and the References list's, with the link suffix after
// the views.
QString ContextQuery(const QString& linkSuffix);
QString ContextReferenceQuery(const QString& linkSuffix);

}  // namespace tarvik::editors
