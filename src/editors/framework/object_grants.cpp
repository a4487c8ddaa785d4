#include "editors/framework/object_grants.h"

#include <QStringList>

#include <cstdint>

#include "core/globals.h"
#include "core/messages.h"
#include "core/picklists.h"
#include "core/recordset_helpers.h"
#include "core/runtime_error.h"
#include "core/texthelpers.h"
#include "core/typed_text.h"
#include "platform/ado/recordset.h"
#include "platform/ui/flexgrid.h"

namespace tarvik::editors {

namespace {

const QString kHeader = QStringLiteral("/* Grant & Revoke Privilege */\r\n");
const QString kLineEnd = QStringLiteral(";\r\n");

struct Options {
  bool grantable = false;
  bool hierarchy = false;
};

// A grantee read from the dictionary, as a statement names it.
QString LoadedGrantee(const QString& grantee) {
  return grantee == QLatin1String("PUBLIC") ? grantee : core::QuoteIdent(grantee);
}

QString On(const QString& objectName, const QString& objectKeyword) {
  return " ON " + (objectKeyword.isEmpty() ? QString() : objectKeyword + ' ') + objectName;
}

QString Revoke(const QString& privilege, const QString& on, const QString& grantee) {
  return "REVOKE " + privilege + on + " FROM " + grantee + kLineEnd;
}

// The options in the order the apply of an existing object writes them, or
// the order of a new object's grants.
QString Grant(const QString& privilege, const QString& on, const QString& grantee, Options options,
              bool hierarchyFirst) {
  QString text = "GRANT " + privilege + on + " TO " + grantee;
  if (hierarchyFirst && options.hierarchy) text += " WITH HIERARCHY OPTION";
  if (options.grantable) text += " WITH GRANT OPTION";
  if (!hierarchyFirst && options.hierarchy) text += " WITH HIERARCHY OPTION";
  return text + kLineEnd;
}

Options OptionsOf(const ScriptGrid& grid, int row) {
  return {grid.number(row, kPrivGrantable) != 0, grid.number(row, kPrivHierarchy) != 0};
}

// The statements under their header; nothing without a statement.
QString Headed(const QString& script) { return script.isEmpty() ? script : kHeader + script; }

// What a loaded row's option boxes ask for: a REVOKE and GRANT when an
// option was taken away, a GRANT when one was added, nothing otherwise.
QString ChangedOptions(const ScriptGrid& grid, int row, const QString& on) {
  // A check-box cell as the whole number the bit comparison works on.
  int64_t removed = 0, added = 0;
  for (int col : {kPrivGrantable, kPrivHierarchy}) {
    const int64_t now = grid.number(row, col), loaded = grid.loadedNumber(row, col);
    removed |= loaded & ~now;
    added |= now & ~loaded;
  }
  const QString privilege = grid.loadedText(row, kPrivPrivilege);
  const QString grantee = LoadedGrantee(grid.loadedText(row, kPrivGrantee));
  if (removed) return Revoke(privilege, on, grantee) + Grant(privilege, on, grantee, OptionsOf(grid, row), true);
  if (added) return Grant(privilege, on, grantee, OptionsOf(grid, row), true);
  return QString();
}

}  // namespace

void SetPrivilegeGridLayout(ui::FlexGrid* grid) {
  grid->setRows(1);
  grid->setCols(6);
  grid->setFixedRows(1);
  grid->setFixedCols(1);
  const char* headers[] = {"", "Grantor", "Grantee", "Privilege", "Grantable", "Hieracarly"};
  const int widths[] = {300, 1800, 1800, 1800, 990, 900};
  for (int c = 0; c < 6; ++c) {
    grid->setTextMatrix(0, c, QString::fromUtf8(headers[c]));
    grid->setColWidth(c, widths[c]);
  }
  grid->setColAlignment(kPrivMarker, ui::flexAlignCenterCenter);
  grid->setColDataType(kPrivGrantable, ui::flexDTBoolean);
  grid->setColDataType(kPrivHierarchy, ui::flexDTBoolean);
}

QString ObjectGrantsQuery(bool dba, const QString& linkSuffix) {
  return QStringList{"SELECT GRANTOR, ",
                     "       GRANTEE, ",
                     "       PRIVILEGE,",
                     "       decode(GRANTABLE, 'YES', 1, 0), ",
                     "       decode(HIERARCHY, 'YES', 1, 0) ",
                     QString(dba ? "FROM   DBA_TAB_PRIVS" : "FROM   USER_TAB_PRIVS") + linkSuffix + ' ',
                     "WHERE  OWNER = :P_OWNER ",
                     "AND    TABLE_NAME = :P_NAME ",
                     "ORDER BY GRANTEE, ",
                     "       GRANTOR"}
      .join("\r\n");
}

void LoadObjectGrants(ui::FlexGrid* grid, const QString& owner, const QString& name, const QString& database) {
  try {
    const QString suffix = core::GetLinkSuffix(database);
    const bool dba = core::CanSelectFrom("DBA_TAB_PRIVS" + suffix, false);
    ado::Recordset rs = core::RunBoundQuery(ObjectGrantsQuery(dba, suffix), {{"P_OWNER", owner}, {"P_NAME", name}});
    ui::RedrawGuard redraw(grid);
    grid->setRows(1);
    try {
      while (!rs.Eof()) {
        const int row = grid->rows();
        grid->setRows(row + 1);
        grid->setTextMatrix(row, kPrivMarker, core::RowStateUnchanged);
        for (int c = 0; c < 5; ++c) grid->setTextMatrix(row, c + 1, core::FieldText(rs.Fields(c)));
        rs.MoveNext();
      }
    } catch (...) {
      core::CloseQuietly(rs);
      throw;
    }
    rs.Close();
  } catch (const std::exception& e) {
    core::ShowErrorBox(core::ErrorDescription(e));
  }
}

BuiltScript GrantRevokeScript(const ScriptGrid& grid, const QString& objectName, const QString& objectKeyword) {
  const QString on = On(objectName, objectKeyword);
  QString script;
  for (int row = 1; row < grid.rows(); ++row) {
    if (grid.row(row).deleted) {
      // A deleted row: what was loaded there goes.
      const QString privilege = grid.loadedText(row, kPrivPrivilege);
      if (!privilege.isEmpty()) script += Revoke(privilege, on, LoadedGrantee(grid.loadedText(row, kPrivGrantee)));
      continue;
    }
    const QString privilege = grid.text(row, kPrivPrivilege);
    const QString grantee = grid.text(row, kPrivGrantee);
    if (privilege.isEmpty() != grantee.isEmpty())
      return Refused(QStringLiteral("Object 권한설정에 문제가 있습니다. 확인하세요!"));
    if (privilege.isEmpty()) continue;
    if (grid.loadedText(row, kPrivPrivilege).isEmpty())
      script += Grant(core::TypedPrivilege(privilege), on, core::TypedIdent(grantee), OptionsOf(grid, row), true);
    else
      script += ChangedOptions(grid, row, on);
  }
  return {Headed(script), QString()};
}

bool BuildGrantRevokeScript(const ui::FlexGridData& grid, const ui::FlexGridData& twin, const QString& objectName,
                            QString& script, const QString& objectKeyword) {
  script.clear();
  return TakeBuilt([&] { return GrantRevokeScript(ScriptGrid(grid, twin), objectName, objectKeyword); }, script);
}

bool BuildGrantRevokeScript(const ui::FlexGrid* grid, const ui::FlexGridData* twin, const QString& objectName,
                            QString& script, const QString& objectKeyword) {
  return BuildGrantRevokeScript(*grid->gridData(), *twin, objectName, script, objectKeyword);
}

BuiltScript GrantScript(const ScriptGrid& grid, const QString& objectName, const QString& objectKeyword) {
  const QString on = On(objectName, objectKeyword);
  BuiltScript built;
  for (int row = 1; row < grid.rows(); ++row) {
    const bool hidden = grid.row(row).deleted;
    const QString privilege = grid.text(row, kPrivPrivilege);
    const QString grantee = grid.text(row, kPrivGrantee);
    if (!hidden && !privilege.isEmpty() && !grantee.isEmpty())
      built.text += Grant(core::TypedPrivilege(privilege), on, core::TypedIdent(grantee), OptionsOf(grid, row), false);
    else if (!grantee.isEmpty() || (!privilege.isEmpty() && !hidden))
      built.notices << QStringLiteral("권한설정에 문제가 있습니다. 확인하세요!");
  }
  built.text = Headed(built.text);
  return built;
}

bool BuildGrantScript(const ui::FlexGridData& grid, const QString& objectName, QString& script,
                      const QString& objectKeyword) {
  script.clear();
  return TakeBuilt([&] { return GrantScript(ScriptGrid(grid), objectName, objectKeyword); }, script);
}

bool BuildGrantScript(const ui::FlexGrid* grid, const QString& objectName, QString& script,
                      const QString& objectKeyword) {
  return BuildGrantScript(*grid->gridData(), objectName, script, objectKeyword);
}

}  // namespace tarvik::editors
