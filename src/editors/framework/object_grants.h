#pragma once
// The privilege grid of an editor (fgPriv, with its twin fgPrivBack): the
// object's grants loaded from the dictionary, and the GRANT and REVOKE
// statements that bring the server in line with the grid.
//
// Columns: 0 the RowState marker, 1 grantor, 2 grantee, 3 privilege,
// 4 Grantable and 5 Hierarchy check boxes; row 0 is the header.

#include <QString>

#include "editors/framework/script_state.h"

namespace tarvik::ui {
class FlexGrid;
class FlexGridData;
}  // namespace tarvik::ui

namespace tarvik::editors {

enum PrivilegeColumn : int {
  kPrivMarker = 0,
  kPrivGrantor = 1,
  kPrivGrantee = 2,
  kPrivPrivilege = 3,
  kPrivGrantable = 4,
  kPrivHierarchy = 5,
};

// The privilege grid's design: six columns, the header row, widths and the
// two check-box columns. Editors set the choice lists of columns 2 and 3.
void SetPrivilegeGridLayout(ui::FlexGrid* grid);

// The grants of an object, from DBA_TAB_PRIVS when it can be read, else
// USER_TAB_PRIVS (through the link of a linked database): the header row
// and one row per grant, marked unchanged. The twin is left alone: the
// editor takes it with CopyGrid right after. Failures in the error box;
// the rows read until then stay.
void LoadObjectGrants(ui::FlexGrid* grid, const QString& owner, const QString& name, const QString& database);
// Its query, lines joined by CR LF.
QString ObjectGrantsQuery(bool dba, const QString& linkSuffix);

// The REVOKE and GRANT statements for the difference between the grid's
// cells and their loaded values (the twin's), under the header
// "/* Grant & Revoke Privilege */", or "" when nothing changed. A loaded
// row is named by its loaded grantee and privilege: a deleted row gives a
// REVOKE, a removed option a REVOKE and a GRANT with the options now ticked,
// an added option a GRANT. A new row gives a GRANT. `objectName` follows ON as passed; `objectKeyword` (such as
// "DIRECTORY") goes before it. Refused for a row with only one of grantee
// and privilege; a typed grantee or privilege that is neither throws.
BuiltScript GrantRevokeScript(const ScriptGrid& grid, const QString& objectName, const QString& objectKeyword);
// The same taken by a window: false after the refusal's notice or a
// failure (in the error box); the caller then runs nothing.
bool BuildGrantRevokeScript(const ui::FlexGridData& grid, const ui::FlexGridData& twin, const QString& objectName,
                            QString& script, const QString& objectKeyword);
bool BuildGrantRevokeScript(const ui::FlexGrid* grid, const ui::FlexGridData* twin, const QString& objectName,
                            QString& script, const QString& objectKeyword);

// One GRANT per visible row with grantee and privilege, for a new object
// and for the create-script preview. Rows that are left out but hold a
// grantee (or a privilege, when visible) bring a notice each; it is never
// refused.
BuiltScript GrantScript(const ScriptGrid& grid, const QString& objectName, const QString& objectKeyword);
// The same taken by a window (the notices shown): false only after a failure.
bool BuildGrantScript(const ui::FlexGridData& grid, const QString& objectName, QString& script,
                      const QString& objectKeyword);
bool BuildGrantScript(const ui::FlexGrid* grid, const QString& objectName, QString& script,
                      const QString& objectKeyword);

}  // namespace tarvik::editors
