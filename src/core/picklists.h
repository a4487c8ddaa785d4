#pragma once
// Pick lists of users, tablespaces, clusters, objects, grantees, roles and
// privileges, and the two probes that choose DBA_ or ALL_ views and refuse
// actions before they fail.

#include <QString>

class QComboBox;

namespace tarvik::core {

void FillUserCombo(QComboBox* combo, const QString& database);
// kind: "WORK", "TEMP", "UNDO" (any case) or anything else for all.
void FillTablespaceCombo(QComboBox* combo, const QString& kind, const QString& database);
void FillClusterCombo(QComboBox* combo);
void FillObjectNameList(QComboBox* combo, const QString& database, const QString& owner,
                        const QString& objectType);
void FillObjectTypeList(QComboBox* combo, const QString& database, const QString& owner);

QString GranteeListExcept(const QString& userName, const QString& database);
QString GranteeList(const QString& database);
QString SessionPrivilegeList(const QString& database);
QString RoleList(const QString& database);
QString PermanentTablespaceList(const QString& database);

// True when "SELECT 1 FROM <view> WHERE ROWNUM = 1" opens on MainConnection.
bool CanSelectFrom(const QString& viewName, bool showMessage);
// True when SESSION_PRIVS holds the privilege.
bool HasSessionPrivilege(const QString& privilege, bool showMessage);

}  // namespace tarvik::core
