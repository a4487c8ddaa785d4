#include "editors/space/tablespace_script.h"

#include "core/script_lines.h"

namespace tarvik::editors {

namespace {

using core::kCrLf;
const QString kTemporary = QStringLiteral("TEMPORARY");
const QString kUndo = QStringLiteral("UNDO");
// Markers of the data-file rows (column 0).
const QString kChanged = QString(QChar(13));
const QString kInserted = QString(QChar(10));
const QString kDeleted = QString(QChar(6));

// A file name as an SQL literal: apostrophes doubled.
QString Quoted(const QString& file) {
  QString text = file;
  text.replace(QChar('\''), QStringLiteral("''"));
  return QChar('\'') + text + QChar('\'');
}

BuiltScript Notice(const char* text) { return Refused(QString::fromUtf8(text)); }

// The checks CREATE and ALTER share; the notice of the first that fails.
std::optional<BuiltScript> Validate(const TablespaceState& s) {
  if (s.name.text.isEmpty()) return Notice("Tablespace Name 을 입력하세요!");
  if (s.type.text.isEmpty()) return Notice("Tablespace Type 를 선택하세요!!");
  if (s.local.text == QLatin1String("0") && s.dictionary.text == QLatin1String("0"))
    return Notice("Extent management (Dictionary/Local) 를 선택하세요!!");
  if (s.local.ticked() && s.autoallocate.text == QLatin1String("0") && s.uniform.text == QLatin1String("0"))
    return Notice("Local extent management (Autoallocate/Uniform) 를 선택하세요!!");
  return std::nullopt;
}

QString ExtentManagementLine(const TablespaceState& s) {
  if (s.dictionary.ticked()) return kCrLf + QStringLiteral("    EXTENT MANAGEMENT DICTIONARY");
  if (s.autoallocate.ticked()) return kCrLf + QStringLiteral("    EXTENT MANAGEMENT LOCAL AUTOALLOCATE");
  if (s.uniform.ticked()) {
    QString line = kCrLf + QStringLiteral("    EXTENT MANAGEMENT LOCAL UNIFORM");
    if (!s.uniformSize.text.isEmpty()) line += QStringLiteral(" SIZE ") + s.uniformSize.text;
    return line;
  }
  return QString();
}

// A check box's cell as a number: any but 0 is ticked.
bool On(const ScriptField& box) { return box.text.toInt() != 0; }

QString AutoextendWords(const DataFileRow& r) {
  QString words = QStringLiteral(" AUTOEXTEND ON");
  if (r.next.filled()) words += QStringLiteral(" NEXT ") + r.next.text;
  if (r.max.filled()) words += QStringLiteral(" MAXSIZE ") + r.max.text;
  return words;
}

// The file list; false when a row has no file name.
bool FileList(const TablespaceState& s, const QString& keyword, bool autoextendOnOwnLine, QString& out) {
  bool first = true;
  for (const DataFileRow& r : s.files) {
    if (!r.file.filled()) return false;
    out += first ? kCrLf + QStringLiteral("    ") + keyword + QChar(' ')
                 : QChar(',') + kCrLf + QString(13, QChar(' '));
    first = false;
    out += Quoted(r.file.text);
    if (r.size.filled()) out += QStringLiteral(" SIZE ") + r.size.text;
    // "        AUTOEXTEND ON": eight blanks, the words' own blank included
    if (On(r.autoextend))
      out += autoextendOnOwnLine ? kCrLf + QStringLiteral("       ") + AutoextendWords(r) : AutoextendWords(r);
  }
  return true;
}

// The storage fields in their clause order.
std::vector<std::pair<const char*, const ScriptField*>> StorageFields(const TablespaceState& s) {
  return {{" INITIAL ", &s.initialExtent},
          {" NEXT ", &s.nextExtent},
          {" MINEXTENTS ", &s.minExtents},
          {" MAXEXTENTS ", &s.maxExtents},
          {" PCTINCREASE ", &s.pctIncrease}};
}

bool TurnedOn(const ScriptField& box) { return box.tag == QLatin1String("0") && box.ticked(); }
bool TurnedOff(const ScriptField& box) { return box.tag == QLatin1String("1") && box.text == QLatin1String("0"); }

}  // namespace

BuiltScript BuildCreateTablespaceScript(const TablespaceState& s) {
  if (auto notice = Validate(s)) return *notice;
  const BuiltScript noFile = Notice("DataFile Name(경로포함)을 입력하세요!");
  QString text = QStringLiteral("/* Create Tablespace Script */") + kCrLf + QStringLiteral("CREATE ");
  if (s.bigFile.ticked()) text += QStringLiteral("BIGFILE ");
  const QString& name = s.name.text;
  if (s.type.text == kTemporary) {
    text += QStringLiteral("TEMPORARY TABLESPACE ") + name + kCrLf;
    if (!FileList(s, QStringLiteral("TEMPFILE"), false, text)) return noFile;
    if (!s.tablespaceGroup.text.isEmpty())
      text += kCrLf + QStringLiteral("    TABLESPACE GROUP ") + s.tablespaceGroup.text;
    text += ExtentManagementLine(s);
  } else if (s.type.text == kUndo) {
    text += QStringLiteral("UNDO TABLESPACE ") + name + kCrLf;
    if (!FileList(s, QStringLiteral("DATAFILE"), false, text)) return noFile;
    text += ExtentManagementLine(s);
    if (s.retention.ticked()) text += kCrLf + QStringLiteral("    RETENTION GUARANTEE");
  } else {
    text += QStringLiteral("TABLESPACE ") + name;
    if (!FileList(s, QStringLiteral("DATAFILE"), true, text)) return noFile;
    if (!s.blockSize.text.isEmpty()) text += kCrLf + QStringLiteral("    BLOCKSIZE ") + s.blockSize.text;
    if (s.logging.ticked()) text += kCrLf + QStringLiteral("    LOGGING");
    if (s.forceLogging.ticked()) text += kCrLf + QStringLiteral("    FORCE LOGGING");
    text += kCrLf + (s.online.ticked() ? QStringLiteral("    ONLINE") : QStringLiteral("    OFFLINE"));
    text += ExtentManagementLine(s);
    if (s.segmentSpace.ticked()) text += kCrLf + QStringLiteral("    SEGMENT SPACE MANAGEMENT AUTO");
    if (s.flashback.ticked()) text += kCrLf + QStringLiteral("    FLASHBACK ON");
    if (s.dictionary.ticked()) {
      if (!s.minExtent.text.isEmpty()) text += kCrLf + QStringLiteral("    MINIMUM EXTENT ") + s.minExtent.text;
      QString storage;
      for (const auto& [keyword, field] : StorageFields(s))
        if (!field->text.isEmpty()) storage += QString::fromLatin1(keyword) + field->text;
      if (!storage.isEmpty() || s.compress.ticked()) {
        text += kCrLf + QStringLiteral("    DEFAULT");
        if (s.compress.ticked()) text += QStringLiteral(" COMPRESS");
        if (!storage.isEmpty()) text += QStringLiteral(" STORAGE(") + storage + QStringLiteral(" )");
      }
    }
  }
  return {text, QString()};
}

BuiltScript BuildAlterTablespaceScript(const TablespaceState& s) {
  if (auto notice = Validate(s)) return *notice;
  QStringList statements;
  const QString alter = QStringLiteral("ALTER TABLESPACE ") + s.name.text;
  const QString datafile = QStringLiteral("ALTER DATABASE DATAFILE ");
  for (const DataFileRow& r : s.files) {
    if (r.marker == kInserted) {
      QString st = alter + (s.type.text == kTemporary ? QStringLiteral(" ADD TEMPFILE ") : QStringLiteral(" ADD DATAFILE ")) +
                   Quoted(r.file.text);
      if (r.size.filled()) st += QStringLiteral(" SIZE ") + r.size.text;
      if (On(r.autoextend)) st += AutoextendWords(r);
      statements << st + QChar(';');
    } else if (r.marker == kChanged) {
      const QString file = Quoted(r.file.text);
      if (r.file.changed())
        statements << QStringLiteral("ALTER DATABASE RENAME FILE ") + Quoted(r.file.tag) + QStringLiteral(" TO ") + file +
                          QChar(';');
      if (r.size.changed()) statements << datafile + file + QStringLiteral(" RESIZE ") + r.size.text + QChar(';');
      if (r.max.changed() || r.next.changed() || r.autoextend.changed()) {
        if (On(r.autoextend)) {
          // an emptied Next or Max has no clause of its own
          QString st = datafile + file + QStringLiteral(" AUTOEXTEND ON");
          if (r.next.set()) st += QStringLiteral(" NEXT ") + r.next.text;
          if (r.max.set()) st += QStringLiteral(" MAXSIZE ") + r.max.text;
          statements << st + QChar(';');
        } else {
          statements << datafile + file + QStringLiteral(" AUTOEXTEND OFF;");
        }
      }
      if (r.online.changed())
        statements << datafile + file + (On(r.online) ? QStringLiteral(" ONLINE;") : QStringLiteral(" OFFLINE;"));
    } else if (r.marker == kDeleted) {
      // the file as loaded: an edited name is not the file to drop
      statements << alter + QStringLiteral(" DROP DATAFILE ") + Quoted(r.file.tag) + QChar(';');
    }
  }
  const auto option = [&](const ScriptField& box, const char* on, const char* off) {
    if (TurnedOn(box)) statements << alter + QString::fromLatin1(on);
    else if (TurnedOff(box)) statements << alter + QString::fromLatin1(off);
  };
  option(s.logging, " LOGGING;", " NOLOGGING;");
  option(s.forceLogging, " FORCE LOGGING;", " NO FORCE LOGGING;");
  option(s.online, " ONLINE;", " OFFLINE;");
  if (s.dictionary.ticked()) {
    // an emptied minimum extent or storage field has no clause of its own
    if (s.minExtent.changed() && !s.minExtent.text.isEmpty())
      statements << alter + QStringLiteral(" MINIMUM EXTENT ") + s.minExtent.text + QChar(';');
    QString storage;
    for (const auto& [keyword, field] : StorageFields(s))
      if (field->changed() && !field->text.isEmpty()) storage += QString::fromLatin1(keyword) + field->text;
    const bool compressChanged = s.compress.text != (s.compress.tag.isEmpty() ? QStringLiteral("0") : s.compress.tag);
    QString clause;
    if (s.compress.ticked() && (compressChanged || !storage.isEmpty())) clause += QStringLiteral(" COMPRESS");
    else if (compressChanged) clause += QStringLiteral(" NOCOMPRESS");
    if (!storage.isEmpty()) clause += QStringLiteral(" STORAGE(") + storage + QStringLiteral(" )");
    if (!clause.isEmpty()) statements << alter + QStringLiteral(" DEFAULT") + clause + QChar(';');
  }
  option(s.flashback, " FLASHBACK ON;", " FLASHBACK OFF;");
  if (s.tablespaceGroup.changed())
    statements << alter + QStringLiteral(" TABLESPACE GROUP ") +
                      (s.tablespaceGroup.text.isEmpty() ? QStringLiteral("''") : s.tablespaceGroup.text) + QChar(';');
  option(s.retention, " RETENTION GUARANTEE;", " RETENTION NOGUARANTEE;");
  if (statements.isEmpty()) return {};
  return {QStringLiteral("/* Alter Tablespace Script */") + kCrLf + statements.join(kCrLf) + kCrLf, QString()};
}

// ---- the load's queries ----

namespace {

QString Lines(const QStringList& lines) { return lines.join(kCrLf); }

}  // namespace

QString TablespaceQuery(double version, const QString& link) {
  QStringList l{
      QStringLiteral("SELECT a.TABLESPACE_NAME, "),
      QStringLiteral("       a.BLOCK_SIZE / 1024 || 'K' as BLOCK_SIZE, "),
      QStringLiteral("       case when INITIAL_EXTENT >= 1048576 and mod(INITIAL_EXTENT, 1048576) = 0 then (INITIAL_EXTENT / 1048576) || 'M' "),
      QStringLiteral("            when INITIAL_EXTENT >= 1024 and mod(INITIAL_EXTENT, 1024) = 0 then (INITIAL_EXTENT / 1024) || 'K' "),
      QStringLiteral("            else INITIAL_EXTENT || '' end as INITIAL_EXTENT, "),
      QStringLiteral("       case when NEXT_EXTENT >= 1048576 and mod(NEXT_EXTENT, 1048576) = 0 then (NEXT_EXTENT / 1048576) || 'M' "),
      QStringLiteral("            when NEXT_EXTENT >= 1024 and mod(NEXT_EXTENT, 1024) = 0 then (NEXT_EXTENT / 1024) || 'K' "),
      QStringLiteral("            else NEXT_EXTENT || '' end as NEXT_EXTENT, "),
      QStringLiteral("       case when MIN_EXTLEN >= 1048576 and mod(MIN_EXTLEN, 1048576) = 0 then (MIN_EXTLEN / 1048576) || 'M' "),
      QStringLiteral("            when MIN_EXTLEN >= 1024 and mod(MIN_EXTLEN, 1024) = 0 then (MIN_EXTLEN / 1024) || 'K' "),
      QStringLiteral("            else MIN_EXTLEN || '' end as MIN_EXTLEN, "),
      QStringLiteral("       MIN_EXTENTS, "),
      QStringLiteral("       case when MAX_EXTENTS >= 2147483645 then 'unlimited' else MAX_EXTENTS || '' end as MAX_EXTENTS, "),
      QStringLiteral("       a.PCT_INCREASE, "),
      QStringLiteral("       a.STATUS, "),
      QStringLiteral("       a.CONTENTS, "),
      QStringLiteral("       a.LOGGING, "),
      QStringLiteral("       a.FORCE_LOGGING, "),
      QStringLiteral("       a.EXTENT_MANAGEMENT, "),
      QStringLiteral("       a.ALLOCATION_TYPE, "),
      QStringLiteral("       a.PLUGGED_IN, "),
      QStringLiteral("       a.SEGMENT_SPACE_MANAGEMENT, ")};
  if (version > 10) {
    l << QStringLiteral("       a.DEF_TAB_COMPRESSION, ") << QStringLiteral("       a.RETENTION, ")
      << QStringLiteral("       b.FLASHBACK_ON, ") << QStringLiteral("       c.GROUP_NAME, ")
      << QStringLiteral("       a.BIGFILE ")
      << QStringLiteral("FROM   DBA_TABLESPACE_GROUPS") + link + QStringLiteral(" c, ")
      << QStringLiteral("       SYS.V_$TABLESPACE") + link + QStringLiteral(" b, ")
      << QStringLiteral("       DBA_TABLESPACES") + link + QStringLiteral(" a ")
      << QStringLiteral("WHERE  b.NAME = a.TABLESPACE_NAME ")
      << QStringLiteral("AND    c.TABLESPACE_NAME (+) = a.TABLESPACE_NAME ");
  } else {
    l << QStringLiteral("       '' as DEF_TAB_COMPRESSION, ") << QStringLiteral("       '' as RETENTION, ")
      << QStringLiteral("       '' as FLASHBACK_ON, ") << QStringLiteral("       '' as GROUP_NAME, ")
      << QStringLiteral("       '' as BIGFILE ")
      << QStringLiteral("FROM   SYS.V_$TABLESPACE") + link + QStringLiteral(" b, ")
      << QStringLiteral("       DBA_TABLESPACES") + link + QStringLiteral(" a ")
      << QStringLiteral("WHERE  b.NAME = a.TABLESPACE_NAME ");
  }
  l << QStringLiteral("AND    a.TABLESPACE_NAME = :P_TABLESPACE_NAME ");
  return Lines(l);
}

QString DataFileQuery(double version, const QString& link) {
  return Lines({
      QStringLiteral("SELECT a.FILE_NAME, "),
      QStringLiteral("       case when a.BYTES >= 1048576 and mod(a.BYTES, 1048576) = 0 then (a.BYTES / 1048576) || 'M' "),
      QStringLiteral("            when a.BYTES >= 1024 and mod(a.BYTES, 1024) = 0 then (a.BYTES / 1024) || 'K' "),
      QStringLiteral("            else a.BYTES || '' end as BYTES, "),
      QStringLiteral("       decode(a.AUTOEXTENSIBLE, 'YES', 1, 0) as AUTOEXTENSIBLE, "),
      QStringLiteral("       case when b.BLOCK_SIZE * a.INCREMENT_BY >= 1048576 and mod(b.BLOCK_SIZE * a.INCREMENT_BY, 1048576) = 0 then (b.BLOCK_SIZE * a.INCREMENT_BY / 1048576) || 'M' "),
      QStringLiteral("            when b.BLOCK_SIZE * a.INCREMENT_BY >= 1024 and mod(b.BLOCK_SIZE * a.INCREMENT_BY, 1024) = 0 then (b.BLOCK_SIZE * a.INCREMENT_BY / 1024) || 'K' "),
      QStringLiteral("            else (b.BLOCK_SIZE * a.INCREMENT_BY) || '' end as INCREMENT_BY, "),
      QStringLiteral("       case when a.MAXBYTES = 34359721984 then 'unlimited' "),
      QStringLiteral("            when a.MAXBYTES >= 1048576 and mod(a.MAXBYTES, 1048576) = 0 then (a.MAXBYTES / 1048576) || 'M' "),
      QStringLiteral("            when a.MAXBYTES >= 1024 and mod(a.MAXBYTES, 1024) = 0 then (a.MAXBYTES / 1024) || 'K' "),
      QStringLiteral("            else a.MAXBYTES || '' end as MAXBYTES, "),
      version >= 10.2 ? QStringLiteral("       decode(a.ONLINE_STATUS, 'SYSTEM', 2, 'ONLINE', 1, 0) as \"ONLINE\", ")
                      : QStringLiteral("       1 as \"ONLINE\", "),
      QStringLiteral("       decode(a.STATUS, 'AVAILABLE', 1, 0) as STATUS, "),
      // a file without free extents is full
      QStringLiteral("       round((a.BYTES - nvl(c.SUM_BYTE, 0)) / a.BYTES * 100, 2) as USED, "),
      QStringLiteral("       c.CNT, "),
      QStringLiteral("       case when c.MIN_BYTE >= 1048576 then round(c.MIN_BYTE / 1048576, 2) || 'M' "),
      QStringLiteral("            when c.MIN_BYTE >= 1024 then round(c.MIN_BYTE / 1024, 2) || 'K' "),
      QStringLiteral("            else c.MIN_BYTE || '' end as MIN_BYTE, "),
      QStringLiteral("       case when c.AVG_BYTE >= 1048576 then round(c.AVG_BYTE / 1048576, 2) || 'M' "),
      QStringLiteral("            when c.AVG_BYTE >= 1024 then round(c.AVG_BYTE / 1024, 2) || 'K' "),
      QStringLiteral("            else c.AVG_BYTE || '' end as AVG_BYTE, "),
      QStringLiteral("       case when c.MAX_BYTE >= 1048576 then round(c.MAX_BYTE / 1048576, 2) || 'M' "),
      QStringLiteral("            when c.MAX_BYTE >= 1024 then round(c.MAX_BYTE / 1024, 2) || 'K' "),
      QStringLiteral("            else c.MAX_BYTE || '' end as MAX_BYTE, "),
      QStringLiteral("       case when c.SUM_BYTE >= 1048576 then round(c.SUM_BYTE / 1048576, 2) || 'M' "),
      QStringLiteral("            when c.SUM_BYTE >= 1024 then round(c.SUM_BYTE / 1024, 2) || 'K' "),
      QStringLiteral("            else c.SUM_BYTE || '' end as SUM_BYTE "),
      QStringLiteral("FROM  (SELECT  FILE_ID, "),
      QStringLiteral("               sum(BYTES) as SUM_BYTE, "),
      QStringLiteral("               min(BYTES) as MIN_BYTE, "),
      QStringLiteral("               max(BYTES) as MAX_BYTE, "),
      QStringLiteral("               avg(BYTES) as AVG_BYTE, "),
      QStringLiteral("               count(*) as CNT "),
      QStringLiteral("       FROM    DBA_FREE_SPACE") + link + QStringLiteral(" "),
      QStringLiteral("       WHERE   TABLESPACE_NAME = :P_TABLESPACE_NAME "),
      QStringLiteral("       GROUP BY FILE_ID "),
      QStringLiteral("      ) c, "),
      QStringLiteral("       DBA_TABLESPACES") + link + QStringLiteral(" b, "),
      QStringLiteral("       DBA_DATA_FILES") + link + QStringLiteral(" a "),
      QStringLiteral("WHERE  c.FILE_ID (+) = a.FILE_ID "),
      QStringLiteral("AND    b.TABLESPACE_NAME = a.TABLESPACE_NAME "),
      QStringLiteral("AND    a.TABLESPACE_NAME = :P_TABLESPACE_NAME2 "),
      QStringLiteral("ORDER BY a.FILE_ID ")});
}

QString FreeExtentQuery(const QString& link) {
  return Lines({QStringLiteral("SELECT  b.FILE_NAME, "), QStringLiteral("        a.BYTES "),
                QStringLiteral("FROM    DBA_FREE_SPACE") + link + QStringLiteral("     a, "),
                QStringLiteral("        DBA_DATA_FILES") + link + QStringLiteral("     b "),
                QStringLiteral("WHERE   a.TABLESPACE_NAME  = :P_TABLESPACE_NAME "),
                QStringLiteral("AND     b.FILE_ID          = a.FILE_ID "), QStringLiteral("ORDER BY a.FILE_ID, "),
                QStringLiteral("        a.BLOCK_ID ")});
}

}  // namespace tarvik::editors
