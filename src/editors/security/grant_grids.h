#pragma once
// The privilege grids that the role and user editors share: the granted
// roles, the system privileges and the object privileges, each with its
// twin holding the rows as loaded. The role editor lists every role and
// privilege with a Granted box; the user editor lists its grants and takes
// added and removed rows. The object grid, its choice lists and the
// reading of all three into the scripts' rows are the same for both.

#include <vector>

#include "core/recordset_helpers.h"
#include "editors/security/privilege_grants.h"
#include "editors/security/security_scripts.h"
#include "editors/skeleton/editor_skeleton.h"

namespace tarvik::editors {

// Columns of the object privilege grid, in both editors.
enum ObjectGrantCol {
  kObjGrantor = 1,
  kObjOwner = 2,
  kObjType = 3,
  kObjName = 4,
  kObjPrivilege = 5,
  kObjGrantable = 6,
  kObjHierarchy = 7,
};

// The privileges offered for an object type, "|" before each; empty for a
// type that has none.
QString ObjectPrivilegeChoices(const QString& objectType);
// The choice lists' queries: the other users, an owner's object types, an
// owner's objects of a type.
QString OwnerChoiceQuery();
QString ObjectTypeChoiceQuery();
QString ObjectNameChoiceQuery();

class GrantGridsEditor : public EditorSkeleton {
  Q_OBJECT
 public:
  enum class Shape {
    Role,  // every role and privilege, with Granted and Admin Option boxes
    User,  // one row per grant, with Admin option (and Default role)
  };

  ui::FlexGrid* fgRole = nullptr;
  ui::FlexGridData* fgRoleBack = nullptr;
  ui::FlexGrid* fgSystem = nullptr;
  ui::FlexGridData* fgSystemBack = nullptr;
  ui::FlexGrid* fgObject = nullptr;
  ui::FlexGridData* fgObjectBack = nullptr;

  // The object grid's choice lists, kept for the window.
  QString OwnerListCache, ObjectTypeListCache, ObjectNameListCache, ObjectListOwner, ObjectListType;

  // The grids as the scripts read them.
  // `roles`: the names are roles, written quoted where a loaded one must be
  // (privilege names stand as they are).
  std::vector<GrantEntry> RoleGridEntries(const ui::FlexGrid* grid, const ui::FlexGridData* twin, bool roles) const;
  std::vector<UserGrantRow> UserGridRows(const ui::FlexGrid* grid, const ui::FlexGridData* twin, bool roles) const;
  std::vector<ObjectGrant> ObjectRows() const;

  // The object grid's handlers.
  void GuardObjectEdit(int row, int col, bool* cancel);
  void CountObjectEdit(int row, int col);
  // The click: the choice list of an added row's cell, then its edit.
  void ObjectGridClick();

  // A row the user added (its marker new or inserted).
  static bool AddedRow(const ui::FlexGrid* grid, int row);

  // The CREATE script in the viewer, editable, in every mode.
  void ShowCreateScript() override;

 protected:
  GrantGridsEditor(EditorKind kind, Shape shape, const core::EditorRequest& request, QWidget* parent);
  // The three pages " Role privileges ", " System privileges " and
  // " Object privileges "; with `rowButtons` each page's grid takes "add"
  // and "delete", otherwise only the object grid's page does.
  void AddGrantPages(bool rowButtons);
  // Whether clicks on the grids may offer lists and start edits.
  virtual bool GridClicksAct() const = 0;
  // Fills a grid from a query, sizes its columns when it has rows.
  static void FillGrid(ui::FlexGrid* grid, const QString& sql, const core::TextBinds& binds);
  // The grids' editability and colour by whether they take edits.
  void SetGridsEditable(bool editable);
  void LayoutGrantPages();
  void ApplyGridFonts();
  // Apply runs the script of the mode statement by statement; a failed
  // statement shows the error box (the window keeps its edits and the next
  // apply passes over what ran); an empty script says nothing.
  QStringList DdlStatements(const QString& ddl, bool creating) const override;
  void ReportApplyFailure(const QString& description) override;
  void ReportNothingToApply() override;

 private:
  void ShowChoiceList(const QString& list);
  Shape shape_;
};

}  // namespace tarvik::editors
