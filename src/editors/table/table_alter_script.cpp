// The ALTER script: the difference between the grids and their twins and
// between the fields and their Tags, section by section: columns,
// constraints, the table's storage (or the index-organized table's key
// check), comments, indexes, then the privilege grid's REVOKE and GRANT.

#include "core/globals.h"
#include "core/messages.h"
#include "core/texthelpers.h"
#include "editors/framework/object_grants.h"
#include "editors/framework/storage_fields.h"
#include "editors/table/frm_table.h"
#include "editors/table/table_scripts.h"
#include "platform/ui/flexgrid_data.h"

namespace tarvik::editors {

using namespace script;

namespace {

void Line(QString& text, const QString& line) { text += kCrLf + line; }

QString Marker(const ScriptGrid& grid, int row) { return grid.row(row).marker; }

bool Differs(const ScriptGrid& grid, int row, int col) { return grid.cell(row, col).changed(); }

// A column's MODIFY names only the null setting and the default it changed:
// restating NOT NULL on a NOT NULL column fails, and an emptied default has
// to be set to NULL.
QString ModifyColumn(const TableScriptState& s, int r) {
  const ScriptGrid& col = s.columns;
  QString text = QStringLiteral("ALTER TABLE ") + s.target + QStringLiteral(" MODIFY (") + Name(col, r, kColName) +
                 QChar(' ') + col.text(r, kColType);
  if (!col.text(r, kColDefault).isEmpty())
    text += QStringLiteral(" DEFAULT ") + col.text(r, kColDefault);
  else if (!col.loadedText(r, kColDefault).isEmpty())
    text += QStringLiteral(" DEFAULT NULL");
  if (col.ticked(r, kColNull) != col.wasTicked(r, kColNull))
    text += col.ticked(r, kColNull) ? QStringLiteral(" NULL") : QStringLiteral(" NOT NULL");
  return text + QStringLiteral(");");
}

QString ColumnSection(const TableScriptState& s) {
  const ScriptGrid& col = s.columns;
  QString section;
  for (int r = 1; r < col.rows(); ++r) {
    const QString marker = Marker(col, r);
    if (marker == core::RowStateInserted) {
      QString line = QStringLiteral("ALTER TABLE ") + s.target + QStringLiteral(" ADD (") + Name(col, r, kColName) +
                     QChar(' ') + col.text(r, kColType);
      if (!col.text(r, kColDefault).isEmpty()) line += QStringLiteral(" DEFAULT ") + col.text(r, kColDefault);
      if (!col.ticked(r, kColNull)) line += QStringLiteral(" NOT NULL ");
      Line(section, line + QStringLiteral(");"));
    } else if (marker == core::RowStateChanged) {
      if (Differs(col, r, kColName))
        Line(section, QStringLiteral("ALTER TABLE ") + s.target + QStringLiteral(" RENAME COLUMN ") +
                          core::QuoteIdent(col.loadedText(r, kColName)) + QStringLiteral(" TO ") + Name(col, r, kColName) +
                          QChar(';'));
      Line(section, ModifyColumn(s, r));
    } else if (marker == core::RowStateDeleted) {
      Line(section, QStringLiteral("ALTER TABLE ") + s.target + QStringLiteral(" DROP COLUMN ") +
                        core::QuoteIdent(col.loadedText(r, kColName)) + QChar(';'));
    }
  }
  return section.isEmpty() ? section : QStringLiteral("/* Alter Columns */") + section + kCrLf;
}

// False for an added row of no known type.
bool ConstraintSection(const TableScriptState& s, QString& script) {
  const ScriptGrid& con = s.constraints;
  const bool iot = s.kind == QLatin1String("Index-Organized");
  QString section;
  for (int r = 1; r < con.rows(); ++r) {
    const QString marker = Marker(con, r);
    if (marker == core::RowStateInserted) {
      if (iot && con.text(r, kConType) == QLatin1String("Primary")) continue;
      if (!AddConstraintStatement(s, r, section)) return false;
    } else if (marker == core::RowStateChanged) {
      const QString name = Name(con, r, kConName);
      if (Differs(con, r, kConName))
        Line(section, QStringLiteral("ALTER TABLE ") + s.target + QStringLiteral(" RENAME CONSTRAINT ") +
                          core::QuoteIdent(con.loadedText(r, kConName)) + QStringLiteral(" TO ") + name + QChar(';'));
      if (con.ticked(r, kConEnabled) != con.wasTicked(r, kConEnabled))
        Line(section, QStringLiteral("ALTER TABLE ") + s.target + QStringLiteral(" MODIFY CONSTRAINT ") + name +
                          (con.ticked(r, kConEnabled) ? QStringLiteral(" ENABLE;") : QStringLiteral(" DISABLE;")));
    } else if (marker == core::RowStateDeleted) {
      Line(section, QStringLiteral("ALTER TABLE ") + s.target + QStringLiteral(" DROP CONSTRAINT ") +
                        core::QuoteIdent(con.loadedText(r, kConName)) + QChar(';'));
    }
  }
  if (!section.isEmpty()) script += QStringLiteral("/* Alter Constraints */") + section + kCrLf;
  return true;
}

// The changed physical attributes of a Normal table; a field emptied, or
// Unlimited cleared with no maximum typed, has no clause and writes none.
QString StorageStatement(const TableScriptState& s) {
  QString lines;
  const auto attribute = [&](const char* words, const ScriptField& f) {
    if (f.changed() && f.filled()) Line(lines, QString::fromLatin1(words) + f.text);
  };
  attribute("    PCTFREE     ", s.pctFree);
  attribute("    PCTUSED     ", s.pctUsed);
  attribute("    INITRANS    ", s.iniTrans);
  attribute("    MAXTRANS    ", s.maxTrans);
  QList<StorageItem> items;
  if (s.nextExtent.set()) items.append({QStringLiteral("NEXT"), s.nextExtent.text});
  if (s.maxExtents.changed() && s.unlimited != 0)
    items.append({QStringLiteral("MAXEXTENTS"), QStringLiteral("UNLIMITED")});
  else if (s.maxExtents.set())
    items.append({QStringLiteral("MAXEXTENTS"), s.maxExtents.text});
  if (s.pctIncrease.set()) items.append({QStringLiteral("PCTINCREASE"), s.pctIncrease.text});
  // The keywords padded so the values line up.
  for (const QString& line : StorageClause(items, QStringLiteral("    "), QStringLiteral("("), 11)) Line(lines, line);
  if (lines.isEmpty()) return lines;
  return kCrLf + QStringLiteral("/* Alter Table Storage */") + kCrLf + QStringLiteral("ALTER TABLE ") + s.target + lines +
         QChar(';') + kCrLf;
}

QString CommentSection(const TableScriptState& s) {
  QString section;
  if (s.comment.changed()) Line(section, TableComment(s));
  for (int r = 1; r < s.columns.rows(); ++r)
    if (!Deleted(s.columns, r) && Differs(s.columns, r, kColComments)) Line(section, ColumnComment(s, r));
  return section.isEmpty() ? section : kCrLf + QStringLiteral("/* Table & Column Comments */") + section + kCrLf;
}

// A loaded index: its new name, then its changed attributes; PCTFREE can
// only be changed by rebuilding it.
QString AlterIndex(const TableScriptState& s, int r) {
  const ScriptGrid& idx = s.indexes;
  QString text;
  const QString index = OwnerPrefix(idx, r, kIdxOwner) + Name(idx, r, kIdxName);
  if (Differs(idx, r, kIdxName))
    Line(text, QStringLiteral("ALTER INDEX ") + core::GetOwnerPrefix(idx.loadedText(r, kIdxOwner)) +
                   core::QuoteIdent(idx.loadedText(r, kIdxName)) + QStringLiteral(" RENAME TO ") + Name(idx, r, kIdxName) +
                   QChar(';'));
  const auto changed = [&](int col) { return idx.cell(r, col).set(); };
  const bool storage = changed(kIdxNext) || changed(kIdxMaxExtents) || changed(kIdxPctIncrease);
  if (!changed(kIdxPctFree) && !changed(kIdxIniTrans) && !changed(kIdxMaxTrans) && !storage) return text;
  Line(text, QStringLiteral("ALTER INDEX ") + index);
  if (changed(kIdxPctFree)) Line(text, QStringLiteral("    REBUILD"));
  const auto attribute = [&](const QString& words, int col) {
    if (changed(col)) Line(text, words + idx.text(r, col));
  };
  attribute(QStringLiteral("    PCTFREE "), kIdxPctFree);
  attribute(QStringLiteral("    INITRANS "), kIdxIniTrans);
  attribute(QStringLiteral("    MAXTRANS "), kIdxMaxTrans);
  QList<StorageItem> items;
  const std::pair<const char*, int> extents[] = {
      {"NEXT", kIdxNext}, {"MAXEXTENTS", kIdxMaxExtents}, {"PCTINCREASE", kIdxPctIncrease}};
  for (const auto& [keyword, col] : extents)
    if (changed(col)) items.append({QString::fromLatin1(keyword), idx.text(r, col)});
  for (const QString& line : StorageClause(items, QStringLiteral("    "), QStringLiteral("("))) Line(text, line);
  return text + QChar(';') + kCrLf;
}

QString IndexSection(const TableScriptState& s) {
  const ScriptGrid& idx = s.indexes;
  QString section;
  for (int r = 1; r < idx.rows(); ++r) {
    const QString marker = Marker(idx, r);
    const bool own = !idx.text(r, kIdxName).isEmpty() && idx.text(r, kIdxConstraint).isEmpty();
    if (marker == core::RowStateInserted && own) {
      const QString type = idx.text(r, kIdxType);
      Line(section, QStringLiteral("CREATE ") + (type == QLatin1String("Normal") ? QString() : type.toLower() + ' ') +
                        QStringLiteral("INDEX ") + OwnerPrefix(idx, r, kIdxOwner) + Name(idx, r, kIdxName));
      if (!idx.text(r, kIdxColumns).isEmpty())
        Line(section, QStringLiteral("    ON ") + s.target + QChar('(') + NameList(idx, r, kIdxColumns) + QChar(')'));
      section += IndexAttributeLines(idx, r, IndexClause::CreateIndex) + QChar(';') + kCrLf;
    } else if (marker == core::RowStateChanged) {
      section += AlterIndex(s, r);
    } else if (marker == core::RowStateDeleted && own) {
      Line(section, QStringLiteral("DROP INDEX ") + core::GetOwnerPrefix(idx.loadedText(r, kIdxOwner)) +
                        core::QuoteIdent(idx.loadedText(r, kIdxName)) + QChar(';'));
    }
  }
  return section.isEmpty() ? section : kCrLf + QStringLiteral("/* Create Indexes */") + section + kCrLf;
}

}  // namespace

BuiltScript BuildAlterTableScript(const TableScriptState& s) {
  QString script = ColumnSection(s);
  if (!ConstraintSection(s, script)) return Refused(QStringLiteral("Error of Constraint define!"));
  if (s.kind == QLatin1String("Normal"))
    script += StorageStatement(s);
  else if (s.kind == QLatin1String("Index-Organized") && !IotPrimaryKey(s))
    return Refused(QString::fromUtf8(kIotKeyNotice));
  script += CommentSection(s);
  script += IndexSection(s);
  BuiltScript privileges = GrantRevokeScript(s.privileges, s.target, QString());
  if (privileges.refused()) return privileges;
  privileges.text.prepend(script);
  return privileges;
}

}  // namespace tarvik::editors
