#include "core/picklists.h"

#include <QComboBox>
#include <QSignalBlocker>

#include "core/fillers.h"
#include "core/globals.h"
#include "core/messages.h"
#include "core/recordset_helpers.h"
#include "core/runtime_error.h"
#include "core/texthelpers.h"
#include "platform/ado/command.h"
#include "platform/ado/recordset.h"

namespace tarvik::core {

namespace {



QString listOfQuery(const QString& sql, bool withPublic) {
  QString list;
  ado::Recordset rs;
  try {
    rs.Open(sql, ConnectionOrMain());
    while (!rs.Eof()) {
      list += QChar('|') + FieldText(rs.Fields(0));
      rs.MoveNext();
    }
    if (withPublic) list += QStringLiteral("|PUBLIC");
    rs.Close();
  } catch (const std::exception& e) {
    CloseQuietly(rs);
    ShowErrorBox(ErrorDescription(e));
  }
  return list;
}

void fillComboFromCommand(QComboBox* combo, const QString& sql,
                          const std::vector<std::pair<QString, QString>>& params, bool keepText) {
  try {
    ado::Recordset rs = RunBoundQuery(sql, params);
    const QString text = combo->currentText();
    combo->clear();
    {
      // The items arrive without the box's events and choose none.
      const QSignalBlocker quiet(combo);
      while (!rs.Eof()) {
        combo->addItem(FieldText(rs.Fields(0)));
        rs.MoveNext();
      }
      combo->setCurrentIndex(-1);
      if (combo->isEditable()) combo->setEditText(QString());
    }
    if (keepText) combo->setCurrentText(text);
    rs.Close();
  } catch (const std::exception& e) {
    ShowErrorBox(ErrorDescription(e));
  }
}

}  // namespace

void FillUserCombo(QComboBox* combo, const QString& database) {
  FillListFromQuery(QStringLiteral("SELECT USERNAME ") + QStringLiteral("FROM   ALL_USERS") + GetLinkSuffix(database) +
                        QStringLiteral(" ") + QStringLiteral("ORDER BY 1 "),
                    combo);
}

void FillTablespaceCombo(QComboBox* combo, const QString& kind, const QString& database) {
  SqlBuffer = QStringLiteral("SELECT TABLESPACE_NAME FROM USER_TABLESPACES") + GetLinkSuffix(database);
  const QString upper = kind.toUpper();
  if (upper == QStringLiteral("WORK")) {
    SqlBuffer += QStringLiteral(" WHERE CONTENTS = 'PERMANENT' ORDER BY 1 ");
  } else if (upper == QStringLiteral("TEMP")) {
    SqlBuffer += QStringLiteral(" WHERE CONTENTS = 'TEMPORARY' ORDER BY 1 ");
  } else if (upper == QStringLiteral("UNDO")) {
    SqlBuffer += QStringLiteral(" WHERE CONTENTS = 'UNDO' ORDER BY 1 ");
  } else {
    SqlBuffer += QStringLiteral(" ORDER BY 1 ");
  }
  FillListFromQuery(SqlBuffer, combo);
}

void FillClusterCombo(QComboBox* combo) {
  SqlBuffer = QStringLiteral("   SELECT  OWNER || '.' || CLUSTER_NAME ");
  SqlBuffer += QStringLiteral("   FROM    ALL_CLUSTERS ");
  SqlBuffer += QStringLiteral("   ORDER BY 1 ");
  FillListFromQuery(SqlBuffer, combo);
}

void FillObjectNameList(QComboBox* combo, const QString& database, const QString& owner, const QString& objectType) {
  const QString sql = QStringLiteral("SELECT OBJECT_NAME ") + QStringLiteral("FROM   ALL_OBJECTS") +
                      GetLinkSuffix(database) + QStringLiteral(" ") + QStringLiteral("WHERE  OWNER = :P_OWNER ") +
                      QStringLiteral("AND    OBJECT_TYPE = :P_TYPE ") + QStringLiteral("AND    OBJECT_NAME NOT LIKE '") +
                      QStringLiteral("BIN$%==$%") + QStringLiteral("' ") + QStringLiteral("ORDER BY 1");
  fillComboFromCommand(combo, sql, {{QStringLiteral("OWNER"), owner}, {QStringLiteral("OBJECT_TYPE"), objectType}}, true);
}

void FillObjectTypeList(QComboBox* combo, const QString& database, const QString& owner) {
  const QString sql = QStringLiteral("SELECT DISTINCT OBJECT_TYPE ") + QStringLiteral("FROM   ALL_OBJECTS") +
                      GetLinkSuffix(database) + QStringLiteral(" ") + QStringLiteral("WHERE  OWNER = ? ") +
                      QStringLiteral("AND    OBJECT_TYPE NOT LIKE '%BODY' ") +
                      QStringLiteral("AND    OBJECT_TYPE NOT LIKE '%PARTITION' ") +
                      QStringLiteral("AND    OBJECT_NAME NOT LIKE '") + QStringLiteral("BIN$%==$%") +
                      QStringLiteral("' ") + QStringLiteral("ORDER BY 1");
  fillComboFromCommand(combo, sql, {{QStringLiteral("OWNER"), owner}}, false);
}

QString GranteeListExcept(const QString& userName, const QString& database) {
  const QString sql = QStringLiteral("SELECT USERNAME ") + QStringLiteral("FROM   ALL_USERS") + GetLinkSuffix(database) +
                      QStringLiteral(" ") + QStringLiteral("WHERE  USERNAME <> :P_USERNANE ") +
                      QStringLiteral("ORDER BY 1 ");
  QString list;
  try {
    ado::Recordset rs = RunBoundQuery(sql, {{QStringLiteral("P_USERNANE"), userName}});
    while (!rs.Eof()) {
      list += QChar('|') + FieldText(rs.Fields(QStringLiteral("USERNAME")));
      rs.MoveNext();
    }
    list += QStringLiteral("|PUBLIC");
    rs.Close();
  } catch (const std::exception& e) {
    ShowErrorBox(ErrorDescription(e));
  }
  return list;
}

QString GranteeList(const QString& database) {
  return listOfQuery(QStringLiteral("SELECT USERNAME ") + QStringLiteral("FROM ALL_USERS") + GetLinkSuffix(database) +
                         QStringLiteral(" ") + QStringLiteral("ORDER BY 1 "),
                     true);
}

QString SessionPrivilegeList(const QString& database) {
  return listOfQuery(QStringLiteral("SELECT PRIVILEGE ") + QStringLiteral("FROM SESSION_PRIVS") +
                         GetLinkSuffix(database) + QStringLiteral(" ") + QStringLiteral("ORDER BY 1 "),
                     false);
}

QString RoleList(const QString& database) {
  return listOfQuery(QStringLiteral("SELECT ROLE ") + QStringLiteral("FROM DBA_ROLES") + GetLinkSuffix(database) +
                         QStringLiteral(" ") + QStringLiteral("ORDER BY 1 "),
                     false);
}

QString PermanentTablespaceList(const QString& database) {
  return listOfQuery(QStringLiteral("SELECT TABLESPACE_NAME ") + QStringLiteral("FROM USER_TABLESPACES") +
                         GetLinkSuffix(database) + QStringLiteral(" ") +
                         QStringLiteral("WHERE CONTENTS = 'PERMANENT' ") + QStringLiteral("ORDER BY 1 "),
                     false);
}

bool CanSelectFrom(const QString& viewName, bool showMessage) {
  ado::Recordset rs;
  try {
    rs.Open(QStringLiteral("SELECT 1 FROM ") + viewName + QStringLiteral(" WHERE ROWNUM = 1"), ConnectionOrMain());
    rs.Close();
    return true;
  } catch (...) {
    CloseQuietly(rs);
    // The probe's refusal is its answer, not an error to report later.
    if (MainConnection) MainConnection->Errors().Clear();
    if (showMessage) {
      MsgBox(viewName + QStringLiteral(" 대한 조회 권한이 없습니다 !") + QString(10, QChar(' ')), BoxIcon::Exclamation,
             AppTitle);
    }
    return false;
  }
}

bool HasSessionPrivilege(const QString& privilege, bool showMessage) {
  try {
    ado::Recordset rs = RunBoundQuery(QStringLiteral("SELECT 1 FROM SESSION_PRIVS WHERE PRIVILEGE = :P_PRIVILEGE"),
                                   {{QStringLiteral("P_PRIVILEGE"), privilege}});
    const bool held = !rs.Eof();
    if (!held && showMessage) {
      MsgBox(privilege + QStringLiteral(" 권한이 없습니다 !") + QString(10, QChar(' ')), BoxIcon::Exclamation, AppTitle);
    }
    rs.Close();
    return held;
  } catch (const std::exception& e) {
    ShowErrorBox(ErrorDescription(e));
    return false;
  }
}

}  // namespace tarvik::core
