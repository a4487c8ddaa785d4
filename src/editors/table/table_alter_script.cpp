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

QString Marker(const ui::FlexGridData* grid, int row) { return grid->textMatrix(row, 0); }

bool Differs(const ui::FlexGridData* grid, const ui::FlexGridData* twin, int row, int col) {
  return grid->textMatrix(row, col) != twin->textMatrix(row, col);
}

// A column's MODIFY names only the null setting and the default it changed:
// restating NOT NULL on a NOT NULL column fails, and an emptied default has
// to be set to NULL.
QString ModifyColumn(const TableScriptState& s, int r) {
  const ui::FlexGridData *col = s.columns, *back = s.columnsBack;
  QString text = QStringLiteral("ALTER TABLE ") + s.target + QStringLiteral(" MODIFY (") + Name(col, back, r, kColName) +
                 QChar(' ') + Cell(col, r, kColType);
  if (!Cell(col, r, kColDefault).isEmpty())
    text += QStringLiteral(" DEFAULT ") + Cell(col, r, kColDefault);
  else if (!Cell(back, r, kColDefault).isEmpty())
    text += QStringLiteral(" DEFAULT NULL");
  if (Ticked(col, r, kColNull) != Ticked(back, r, kColNull))
    text += Ticked(col, r, kColNull) ? QStringLiteral(" NULL") : QStringLiteral(" NOT NULL");
  return text + QStringLiteral(");");
}

QString ColumnSection(const TableScriptState& s) {
  const ui::FlexGridData *col = s.columns, *back = s.columnsBack;
  QString section;
  for (int r = 1; r < col->rows(); ++r) {
    const QString marker = Marker(col, r);
    if (marker == core::RowStateInserted) {
      QString line = QStringLiteral("ALTER TABLE ") + s.target + QStringLiteral(" ADD (") + Name(col, back, r, kColName) +
                     QChar(' ') + Cell(col, r, kColType);
      if (!Cell(col, r, kColDefault).isEmpty()) line += QStringLiteral(" DEFAULT ") + Cell(col, r, kColDefault);
      if (!Ticked(col, r, kColNull)) line += QStringLiteral(" NOT NULL ");
      Line(section, line + QStringLiteral(");"));
    } else if (marker == core::RowStateChanged) {
      if (Differs(col, back, r, kColName))
        Line(section, QStringLiteral("ALTER TABLE ") + s.target + QStringLiteral(" RENAME COLUMN ") +
                          core::QuoteIdent(Cell(back, r, kColName)) + QStringLiteral(" TO ") + Name(col, back, r, kColName) +
                          QChar(';'));
      Line(section, ModifyColumn(s, r));
    } else if (marker == core::RowStateDeleted) {
      Line(section, QStringLiteral("ALTER TABLE ") + s.target + QStringLiteral(" DROP COLUMN ") +
                        core::QuoteIdent(Cell(back, r, kColName)) + QChar(';'));
    }
  }
  return section.isEmpty() ? section : QStringLiteral("/* Alter Columns */") + section + kCrLf;
}

// False for an added row of no known type.
bool ConstraintSection(const TableScriptState& s, QString& script) {
  const ui::FlexGridData *con = s.constraints, *back = s.constraintsBack;
  const bool iot = s.kind == QLatin1String("Index-Organized");
  QString section;
  for (int r = 1; r < con->rows(); ++r) {
    const QString marker = Marker(con, r);
    if (marker == core::RowStateInserted) {
      if (iot && Cell(con, r, kConType) == QLatin1String("Primary")) continue;
      if (!AddConstraintStatement(s, r, section)) return false;
    } else if (marker == core::RowStateChanged) {
      const QString name = Name(con, back, r, kConName);
      if (Differs(con, back, r, kConName))
        Line(section, QStringLiteral("ALTER TABLE ") + s.target + QStringLiteral(" RENAME CONSTRAINT ") +
                          core::QuoteIdent(Cell(back, r, kConName)) + QStringLiteral(" TO ") + name + QChar(';'));
      if (Ticked(con, r, kConEnabled) != Ticked(back, r, kConEnabled))
        Line(section, QStringLiteral("ALTER TABLE ") + s.target + QStringLiteral(" MODIFY CONSTRAINT ") + name +
                          (Ticked(con, r, kConEnabled) ? QStringLiteral(" ENABLE;") : QStringLiteral(" DISABLE;")));
    } else if (marker == core::RowStateDeleted) {
      Line(section, QStringLiteral("ALTER TABLE ") + s.target + QStringLiteral(" DROP CONSTRAINT ") +
                        core::QuoteIdent(Cell(back, r, kConName)) + QChar(';'));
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
  for (int r = 1; r < s.columns->rows(); ++r)
    if (!Deleted(s.columns, r) && Differs(s.columns, s.columnsBack, r, kColComments)) Line(section, ColumnComment(s, r));
  return section.isEmpty() ? section : kCrLf + QStringLiteral("/* Table & Column Comments */") + section + kCrLf;
}

// A loaded index: its new name, then its changed attributes; PCTFREE can
// only be changed by rebuilding it.
QString AlterIndex(const TableScriptState& s, int r) {
  const ui::FlexGridData *idx = s.indexes, *back = s.indexesBack;
  QString text;
  const QString index = OwnerPrefix(idx, back, r, kIdxOwner) + Name(idx, back, r, kIdxName);
  if (Differs(idx, back, r, kIdxName))
    Line(text, QStringLiteral("ALTER INDEX ") + core::GetOwnerPrefix(Cell(back, r, kIdxOwner)) +
                   core::QuoteIdent(Cell(back, r, kIdxName)) + QStringLiteral(" RENAME TO ") + Name(idx, back, r, kIdxName) +
                   QChar(';'));
  const auto changed = [&](int col) { return Differs(idx, back, r, col) && !Cell(idx, r, col).isEmpty(); };
  const bool storage = changed(kIdxNext) || changed(kIdxMaxExtents) || changed(kIdxPctIncrease);
  if (!changed(kIdxPctFree) && !changed(kIdxIniTrans) && !changed(kIdxMaxTrans) && !storage) return text;
  Line(text, QStringLiteral("ALTER INDEX ") + index);
  if (changed(kIdxPctFree)) Line(text, QStringLiteral("    REBUILD"));
  const auto attribute = [&](const QString& words, int col) {
    if (changed(col)) Line(text, words + Cell(idx, r, col));
  };
  attribute(QStringLiteral("    PCTFREE "), kIdxPctFree);
  attribute(QStringLiteral("    INITRANS "), kIdxIniTrans);
  attribute(QStringLiteral("    MAXTRANS "), kIdxMaxTrans);
  QList<StorageItem> items;
  const std::pair<const char*, int> extents[] = {
      {"NEXT", kIdxNext}, {"MAXEXTENTS", kIdxMaxExtents}, {"PCTINCREASE", kIdxPctIncrease}};
  for (const auto& [keyword, col] : extents)
    if (changed(col)) items.append({QString::fromLatin1(keyword), Cell(idx, r, col)});
  for (const QString& line : StorageClause(items, QStringLiteral("    "), QStringLiteral("("))) Line(text, line);
  return text + QChar(';') + kCrLf;
}

QString IndexSection(const TableScriptState& s) {
  const ui::FlexGridData *idx = s.indexes, *back = s.indexesBack;
  QString section;
  for (int r = 1; r < idx->rows(); ++r) {
    const QString marker = Marker(idx, r);
    const bool own = !Cell(idx, r, kIdxName).isEmpty() && Cell(idx, r, kIdxConstraint).isEmpty();
    if (marker == core::RowStateInserted && own) {
      const QString type = Cell(idx, r, kIdxType);
      Line(section, QStringLiteral("CREATE ") + (type == QLatin1String("Normal") ? QString() : type.toLower() + ' ') +
                        QStringLiteral("INDEX ") + OwnerPrefix(idx, back, r, kIdxOwner) + Name(idx, back, r, kIdxName));
      if (!Cell(idx, r, kIdxColumns).isEmpty())
        Line(section, QStringLiteral("    ON ") + s.target + QChar('(') + NameList(idx, back, r, kIdxColumns) + QChar(')'));
      section += IndexAttributeLines(idx, r, IndexClause::CreateIndex) + QChar(';') + kCrLf;
    } else if (marker == core::RowStateChanged) {
      section += AlterIndex(s, r);
    } else if (marker == core::RowStateDeleted && own) {
      Line(section, QStringLiteral("DROP INDEX ") + core::GetOwnerPrefix(Cell(back, r, kIdxOwner)) +
                        core::QuoteIdent(Cell(back, r, kIdxName)) + QChar(';'));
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
  BuiltScript privileges = GrantRevokeScript(*s.privileges, *s.privilegesBack, s.target, QString());
  if (privileges.refused()) return privileges;
  privileges.text.prepend(script);
  return privileges;
}

}  // namespace tarvik::editors
