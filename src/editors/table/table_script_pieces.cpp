// What the CREATE and ALTER builders write alike: names as loaded or as
// typed, an index row's attribute lines, the primary key an index-organized
// table needs, the ADD statement of a constraint, the comments.

#include <QStringList>

#include <utility>

#include "core/globals.h"
#include "core/messages.h"
#include "core/runtime_error.h"
#include "core/texthelpers.h"
#include "core/typed_text.h"
#include "editors/framework/storage_fields.h"
#include "editors/table/frm_table.h"
#include "editors/table/table_scripts.h"
#include "platform/ui/flexgrid_data.h"
#include "platform/ui/vb_types.h"

namespace tarvik::editors::script {

bool Deleted(const ScriptGrid& grid, int row) { return grid.row(row).deleted; }

namespace {

// A loaded row's cell that still holds its loaded text.
bool AsLoaded(const ScriptGrid& grid, int row, int col) { return grid.row(row).loaded && !grid.cell(row, col).changed(); }

}  // namespace

QString Name(const ScriptGrid& grid, int row, int col) {
  return core::ScriptName(grid.text(row, col), AsLoaded(grid, row, col));
}

QString NameList(const ScriptGrid& grid, int row, int col) {
  const QString text = grid.text(row, col);
  if (text.isEmpty()) return text;
  if (!AsLoaded(grid, row, col)) return TypedNameList(text);
  QStringList names = text.split(QChar(','));
  for (QString& name : names) name = core::QuoteIdent(name.trimmed());
  return names.join(QChar(','));
}

QString OwnerPrefix(const ScriptGrid& grid, int row, int col) {
  return core::ScriptOwnerPrefix(grid.text(row, col), AsLoaded(grid, row, col));
}

QString TypedNameList(const QString& typed) {
  // Commas inside a quoted name stay in it.
  QStringList names;
  QString name;
  bool quoted = false;
  for (const QChar c : typed) {
    if (c == QChar('"')) quoted = !quoted;
    if (c == QChar(',') && !quoted) {
      names << name;
      name.clear();
    } else {
      name += c;
    }
  }
  names << name;
  // Each name as typed (blanks around it kept) once it is one identifier.
  for (const QString& part : names) {
    if (core::TypedIdent(part).isEmpty())
      throw core::RuntimeError(core::ErrInvalidCall,
                               QStringLiteral("The name list ") + typed + QStringLiteral(" has an empty name."));
  }
  return typed;
}

// A line: CR LF, then the text.
static void Line(QString& text, const QString& line) { text += kCrLf + line; }

QString IndexAttributeLines(const ScriptGrid& idx, int row, IndexClause clause) {
  QString text;
  if (row < 1 || row >= idx.rows()) return text;
  const bool org = clause == IndexClause::OrganizationIndex;
  const QString indent = org ? QStringLiteral("        ") : QStringLiteral("    ");
  const auto attribute = [&](const QString& words, int col, const QString& prefix) {
    if (!idx.text(row, col).isEmpty()) Line(text, prefix + words + idx.text(row, col));
  };
  attribute(clause == IndexClause::UsingIndex ? QStringLiteral("TABLESPACE  ") : QStringLiteral("TABLESPACE "),
            kIdxTablespace, indent);
  attribute(QStringLiteral("PCTFREE "), kIdxPctFree, indent);
  attribute(QStringLiteral("INITRANS "), kIdxIniTrans, indent);
  attribute(QStringLiteral("MAXTRANS "), kIdxMaxTrans, indent);
  QList<StorageItem> items;
  const std::pair<const char*, int> storage[] = {{"INITIAL", kIdxInitial},
                                                 {"NEXT", kIdxNext},
                                                 {"MINEXTENTS", kIdxMinExtents},
                                                 {"MAXEXTENTS", kIdxMaxExtents},
                                                 {"PCTINCREASE", kIdxPctIncrease}};
  for (const auto& [keyword, col] : storage)
    if (!idx.text(row, col).isEmpty()) items.append({QString::fromLatin1(keyword), idx.text(row, col)});
  for (const QString& line : StorageClause(items, indent, QStringLiteral("("))) Line(text, line);
  return text;
}

int IotPrimaryKey(const TableScriptState& s) {
  const ScriptGrid& con = s.constraints;
  for (int r = 1; r < con.rows(); ++r) {
    if (Deleted(con, r) || con.text(r, kConType) != QLatin1String("Primary")) continue;
    const int x = con.number(r, kConIndexRow);
    const QString name = con.text(r, kConName);
    if (!name.isEmpty() && !con.text(r, kConColumns).isEmpty() && x >= 1 && x < s.indexes.rows() &&
        s.indexes.text(x, kIdxName) == name)
      return r;
    break;
  }
  return 0;
}

const char* const kIotKeyNotice = "Index-Organized Table은 Primary Key가 필수입니다!";

// "ALTER TABLE" with one blank before a key or a foreign key, two before a
// check; an unnamed constraint gets no CONSTRAINT words.
bool AddConstraintStatement(const TableScriptState& s, int r, QString& section) {
  const ScriptGrid& con = s.constraints;
  const QString type = con.text(r, kConType);
  const QString name = Name(con, r, kConName);
  const QString columns = NameList(con, r, kConColumns);
  const bool enabled = con.ticked(r, kConEnabled);
  if (type == QLatin1String("Primary") || type == QLatin1String("Unique")) {
    Line(section, QStringLiteral("ALTER TABLE ") + s.target);
    Line(section, QStringLiteral("    ADD ") + (name.isEmpty() ? QString() : QStringLiteral("constraint ") + name + ' ') +
                      (type == QLatin1String("Primary") ? QStringLiteral("PRIMARY KEY") : QStringLiteral("UNIQUE")) +
                      QStringLiteral(" (") + columns + QChar(')'));
    Line(section, QStringLiteral("    USING INDEX"));
    section += IndexAttributeLines(s.indexes, con.number(r, kConIndexRow), IndexClause::UsingIndex);
    if (!enabled) Line(section, QStringLiteral("    DISABLE"));
    section += QChar(';') + kCrLf;
    return true;
  }
  if (type == QLatin1String("Foreign")) {
    Line(section, QStringLiteral("ALTER TABLE ") + s.target);
    Line(section, QStringLiteral("    ADD") + (name.isEmpty() ? QString() : QStringLiteral(" CONSTRAINT ") + name) +
                      QStringLiteral(" foreign key (") + columns + QChar(')'));
    Line(section, QStringLiteral("    REFERENCES ") + OwnerPrefix(con, r, kConRefOwner) + Name(con, r, kConRefTable) +
                      QStringLiteral(" (") + NameList(con, r, kConRefColumns) +
                      QChar(')'));
    const QString rule = con.text(r, kConOnDelete);
    if (rule == QLatin1String("Set Null") || rule == QLatin1String("Cascade"))
      Line(section, QStringLiteral("    ON DELETE ") + rule.toLower());
  } else if (type == QLatin1String("Check")) {
    Line(section, QStringLiteral("ALTER TABLE  ") + s.target);
    Line(section, QStringLiteral("    ADD ") + (name.isEmpty() ? QString() : QStringLiteral("CONSTRAINT ") + name) +
                      QStringLiteral(" CHECK (") + con.text(r, kConCondition) + QChar(')'));
  } else {
    return false;
  }
  if (!enabled)
    Line(section, QStringLiteral("    DISABLE;") + kCrLf);
  else
    section += QChar(';') + kCrLf;
  return true;
}

QString TableComment(const TableScriptState& s) {
  return QStringLiteral("COMMENT ON TABLE ") + s.target + QStringLiteral(" IS '") + core::EscapeLiteral(s.comment.text) +
         QStringLiteral("';");
}

QString ColumnComment(const TableScriptState& s, int row) {
  return QStringLiteral("COMMENT ON COLUMN ") + s.target + QChar('.') + Name(s.columns, row, kColName) +
         QStringLiteral(" IS '") + core::EscapeLiteral(s.columns.text(row, kColComments)) +
         QStringLiteral("';");
}

}  // namespace tarvik::editors::script
