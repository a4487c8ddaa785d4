// The CREATE script: the DROP when recreating, CREATE TABLE with its
// columns and the clauses of its kind, the comments, one ALTER TABLE ADD
// per constraint, CREATE INDEX for the indexes of no constraint, the
// GRANTs. Rows the user deleted are left out.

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

// The physical attribute lines of a table's segment, or of an
// index-organized table's overflow segment (four more blanks).
QString PhysicalLines(const TableScriptState& s, bool overflow) {
  const QString in = overflow ? QStringLiteral("        ") : QStringLiteral("    ");
  QString text;
  const auto field = [&](const QString& prefix, const QString& words, const ScriptField& f) {
    if (f.filled()) Line(text, prefix + words + f.text);
  };
  field(in, QStringLiteral("TABLESPACE "), s.tablespace);
  field(in, QStringLiteral("PCTFREE "), s.pctFree);
  field(in, QStringLiteral("PCTUSED "), s.pctUsed);
  field(in, QStringLiteral("INITRANS "), s.iniTrans);
  field(in, QStringLiteral("MAXTRANS "), s.maxTrans);
  Line(text, in + (s.logging == 1 ? QStringLiteral("LOGGING") : QStringLiteral("NOLOGGING")));
  if (s.oracleVersion >= 10) Line(text, in + (s.compress == 1 ? QStringLiteral("COMPRESS") : QStringLiteral("NOCOMPRESS")));
  Line(text, in + (s.cache == 1 ? QStringLiteral("CACHE") : QStringLiteral("NOCACHE")));
  const StorageState storage{s.tablespace,    s.pctFree,    s.iniTrans,   s.maxTrans,
                             s.initialExtent, s.nextExtent, s.minExtents, s.maxExtents,
                             s.pctIncrease,   {s.unlimited != 0 ? QStringLiteral("1") : QStringLiteral("0"), QString(), false}};
  QList<StorageItem> items = CreateStorageItems(storage);
  // The free lists and the buffer pool alone make no STORAGE clause.
  if (items.isEmpty()) return text;
  const std::pair<const char*, const ScriptField*> more[] = {
      {"FREELISTS", &s.freelists}, {"FREELIST GROUPS", &s.freelistGroups}, {"BUFFER_POOL", &s.bufferPool}};
  for (const auto& [keyword, f] : more)
    if (f->filled()) items.append({QString::fromLatin1(keyword), f->text});
  for (const QString& line : StorageClause(items, in)) Line(text, line);
  return text;
}

// The column lines, names padded to the longest so the types line up; the
// notice for a row with a name or a type alone.
QString ColumnLines(const TableScriptState& s, QString& script, bool& written) {
  const ScriptGrid& col = s.columns;
  int width = 0;
  for (int r = 1; r < col.rows(); ++r) width = std::max(width, int(core::ByteLength(Name(col, r, kColName).trimmed())));
  for (int r = 1; r < col.rows(); ++r) {
    if (Deleted(col, r)) continue;
    const QString name = Name(col, r, kColName), type = col.text(r, kColType);
    if (name.isEmpty() && type.isEmpty()) continue;
    if (name.isEmpty() || type.isEmpty()) return QStringLiteral("Column 정의에 문제가 있습니다!");
    if (written) script += QChar(',');
    QString line = QStringLiteral("    ") + core::PadBytes(name, int16_t(width), QString()) + QChar(' ') + type;
    if (!col.text(r, kColDefault).isEmpty())
      line += QStringLiteral(" default ") + col.text(r, kColDefault).remove(QChar('\n'));
    if (!col.ticked(r, kColNull)) line += QStringLiteral(" not null");
    Line(script, line);
    written = true;
  }
  return QString();
}

// The clauses of the table's kind; the notice for a kind that cannot be
// created here.
QString KindClauses(const TableScriptState& s, int iotKey, QString& script) {
  if (s.kind == QLatin1String("Normal")) {
    script += PhysicalLines(s, false);
  } else if (s.kind == QLatin1String("Cluster")) {
    if (!s.cluster.filled() || !s.clusterColumns.filled()) return QStringLiteral("Cluster  정의에 문제가 있습니다!");
    Line(script, QStringLiteral("    CLUSTER ") + s.cluster.text + QStringLiteral(" (") + s.clusterColumns.text + QChar(')'));
  } else if (s.kind == QLatin1String("Index-Organized")) {
    Line(script, QStringLiteral("    ORGANIZATION INDEX "));
    script += IndexAttributeLines(s.indexes, s.constraints.number(iotKey, kConIndexRow), IndexClause::OrganizationIndex);
    if (s.pctThreshold.filled()) Line(script, QStringLiteral("    PCTTHRESHOLD ") + s.pctThreshold.text);
    if (s.including.filled()) Line(script, QStringLiteral("    INCLUDING ") + s.including.text);
    Line(script, QStringLiteral("    OVERFLOW "));
    script += PhysicalLines(s, true);
  } else if (s.kind == QLatin1String("Temporary")) {
    Line(script, QStringLiteral("    ON COMMIT ") + (s.deleteRows ? QStringLiteral("DELETE ROWS") : QStringLiteral("PRESERVE ROWS")));
  } else if (s.kind == QLatin1String("Partition") || s.kind == QLatin1String("External")) {
    return QStringLiteral("개발 중 입니다!");
  } else {
    return QStringLiteral("Storate 정의에 문제가 있습니다!");
  }
  return QString();
}

QString CreateIndexStatement(const TableScriptState& s, int r) {
  const ScriptGrid& idx = s.indexes;
  const QString type = idx.text(r, kIdxType);
  QString text;
  Line(text, QStringLiteral("CREATE ") + (type == QLatin1String("Normal") ? QString() : type.toLower() + ' ') +
                 QStringLiteral("INDEX ") + OwnerPrefix(idx, r, kIdxOwner) + Name(idx, r, kIdxName));
  if (!idx.text(r, kIdxColumns).isEmpty())
    Line(text, QStringLiteral("    ON ") + s.target + QChar('(') + NameList(idx, r, kIdxColumns) + QChar(')'));
  text += IndexAttributeLines(idx, r, IndexClause::CreateIndex);
  return text + QChar(';') + kCrLf;
}

}  // namespace

BuiltScript BuildCreateTableScript(const TableScriptState& s) {
  QString script;
  if (s.recreate) script += QStringLiteral("DROP TABLE ") + s.target + QChar(';') + kCrLf + kCrLf;
  script += QStringLiteral("/* Create Table */");
  const bool temporary = s.kind == QLatin1String("Temporary");
  Line(script, (temporary ? QStringLiteral("CREATE GLOBAL TEMPORARY TABLE ") : QStringLiteral("CREATE TABLE ")) + s.target);
  Line(script, QStringLiteral("   ("));
  bool written = false;
  if (const QString notice = ColumnLines(s, script, written); !notice.isEmpty()) return Refused(notice);
  const bool iot = s.kind == QLatin1String("Index-Organized");
  int iotKey = 0;
  if (iot) {
    iotKey = IotPrimaryKey(s);
    if (!iotKey) return Refused(QString::fromUtf8(kIotKeyNotice));
    if (written) script += QChar(',');
    Line(script, QStringLiteral("    PRIMARY KEY(") + NameList(s.constraints, iotKey, kConColumns) +
                     QChar(')'));
  }
  Line(script, QStringLiteral("   )"));
  if (const QString notice = KindClauses(s, iotKey, script); !notice.isEmpty()) return Refused(notice);
  script += QChar(';') + kCrLf;

  QStringList comments;
  if (s.comment.filled()) comments << TableComment(s);
  for (int r = 1; r < s.columns.rows(); ++r)
    if (!Deleted(s.columns, r) && !s.columns.text(r, kColComments).isEmpty()) comments << ColumnComment(s, r);
  if (!comments.isEmpty()) {
    Line(script, QStringLiteral("/* Table & Column Comments */"));
    for (const QString& comment : comments) Line(script, comment);
    script += kCrLf;
  }

  for (int r = 1; r < s.constraints.rows(); ++r) {
    if (Deleted(s.constraints, r)) continue;
    if (iot && s.constraints.text(r, kConType) == QLatin1String("Primary")) continue;
    AddConstraintStatement(s, r, script);
  }
  for (int r = 1; r < s.indexes.rows(); ++r)
    if (!Deleted(s.indexes, r) && !s.indexes.text(r, kIdxName).isEmpty() && s.indexes.text(r, kIdxConstraint).isEmpty())
      script += CreateIndexStatement(s, r);

  BuiltScript grants = GrantScript(s.privileges, s.target, QString());
  grants.text.prepend(script + kCrLf);
  return grants;
}

}  // namespace tarvik::editors
