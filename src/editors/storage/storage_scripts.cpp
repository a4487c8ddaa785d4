#include "editors/storage/storage_scripts.h"

#include <QStringList>

#include "core/texthelpers.h"

namespace tarvik::editors {

namespace {

const QString kIotIndex = QStringLiteral("Table 에서 Script를 보세요!");
const QString kPartitionIndex = QStringLiteral("Partition Index Script 개발중...");
const QString kNoClusterName = QStringLiteral("Cluster Name을 입력하세요!");
const QString kNoColumn = QStringLiteral("Cluster Column을 정확히 입력하세요!");
const QString kNoHashKeys = QStringLiteral("HashKeys를 정확히 입력하세요!");

// The attribute clauses of a CREATE, each filled one in order.
QStringList FilledClauses(const std::vector<std::pair<const char*, QString>>& clauses) {
  QStringList lines;
  for (const auto& [keyword, value] : clauses)
    if (!value.isEmpty()) lines << ClauseLine(QString::fromLatin1(keyword) + value);
  return lines;
}

QString FilledName(const ScriptField& field) { return field.filled() ? WrittenName(field) : QString(); }

}  // namespace

BuiltScript CreateIndexScript(const IndexScriptState& s) {
  if (s.indexType == QLatin1String("IOT - TOP")) return Refused(kIotIndex);
  const bool keyword = s.indexType == QLatin1String("BITMAP") || s.indexType == QLatin1String("UNIQUE");
  QStringList lines{(keyword ? QStringLiteral("CREATE ") + s.indexType + QStringLiteral(" INDEX ")
                             : QStringLiteral("CREATE INDEX ")) +
                    WrittenObject(s.owner, s.name)};
  const QString table = WrittenObject(s.tableOwner, s.tableName);
  if (s.objectType == QLatin1String("CLUSTER")) {
    lines << ClauseLine(QStringLiteral("ON CLUSTER ") + table);
  } else {
    if (s.storageType == QLatin1String("PARTITION")) return Refused(kPartitionIndex);
    lines << ClauseLine(QStringLiteral("ON ") + table + QStringLiteral(" (") + s.columns + QChar(')'));
    if (s.storageType == QLatin1String("TEMPORARY")) return {lines.join(kCrLf), QString()};
  }
  lines << FilledClauses({{"TABLESPACE ", FilledName(s.storage.tablespace)},
                          {"PCTFREE ", s.storage.pctFree.text},
                          {"INITRANS ", s.storage.iniTrans.text},
                          {"MAXTRANS ", s.storage.maxTrans.text}});
  lines << StorageClause(CreateStorageItems(s.storage));
  return {lines.join(kCrLf), QString()};
}

QString AlterIndexScript(const ScriptField& owner, const ScriptField& index, const StorageState& f) {
  // The index as loaded: a name typed over a locked field names nothing.
  const QString name = index.tag.isEmpty() ? index.text : core::QuoteIdent(index.tag);
  QStringList clauses;
  if (f.tablespace.set()) clauses << ClauseLine(QStringLiteral("TABLESPACE ") + WrittenName(f.tablespace));
  if (f.pctFree.set()) clauses << ClauseLine(QStringLiteral("PCTFREE ") + f.pctFree.text);
  if (f.iniTrans.set()) clauses << ClauseLine(QStringLiteral("INITRANS ") + f.iniTrans.text);
  if (f.maxTrans.set()) clauses << ClauseLine(QStringLiteral("MAXTRANS ") + f.maxTrans.text);

  QList<StorageItem> items;
  if (f.initialExtent.set()) items.append({QStringLiteral("INITIAL"), f.initialExtent.text});
  if (f.nextExtent.set()) items.append({QStringLiteral("NEXT"), f.nextExtent.text});
  if (f.minExtents.set()) items.append({QStringLiteral("MINEXTENTS"), f.minExtents.text});
  if (f.maxExtents.set() && !f.unlimited.ticked())
    items.append({QStringLiteral("MAXEXTENTS"), f.maxExtents.text});
  else if (f.unlimited.ticked() && f.unlimited.changed())
    items.append({QStringLiteral("MAXEXTENTS"), QStringLiteral("UNLIMITED")});
  if (f.pctIncrease.set()) items.append({QStringLiteral("PCTINCREASE"), f.pctIncrease.text});
  clauses << StorageClause(items);

  if (clauses.isEmpty()) return QString();
  // Only a rebuild moves an index or changes its free space or first extent.
  if (f.tablespace.set() || f.pctFree.set() || f.initialExtent.set())
    clauses.prepend(ClauseLine(QStringLiteral("REBUILD")));
  return (QStringList{QStringLiteral("ALTER INDEX ") + WrittenOwner(owner) + name} + clauses).join(kCrLf);
}

BuiltScript CreateClusterScript(const ClusterScriptState& s) {
  if (s.name.text.trimmed().isEmpty()) return Refused(kNoClusterName);
  // Key names as loaded are written as the dictionary needs them.
  QStringList names, types;
  int width = 0;
  for (const ClusterKey& key : s.keys) {
    const QString name = WrittenName(key.name);
    if (!key.type.isEmpty()) width = std::max(width, int(core::ByteLength(name)));
    if (name.isEmpty()) continue;
    names << name;
    types << key.type;
  }
  if (width == 0) return Refused(kNoColumn);

  QStringList lines{QStringLiteral("CREATE CLUSTER ") + WrittenObject(s.owner, s.name),
                    QStringLiteral("   (")};
  for (int i = 0; i < names.size(); ++i)
    lines << QStringLiteral("    ") + core::PadBytes(names[i], int16_t(width)) + QChar(' ') + types[i] +
                 (i + 1 < names.size() ? QStringLiteral(",") : QString());
  lines << QStringLiteral("   )");
  if (s.indexed.ticked()) {
    lines << ClauseLine(QStringLiteral("INDEX "));
  } else {
    if (s.hashKeys.text.trimmed().isEmpty()) return Refused(kNoHashKeys);
    if (s.singleTable.ticked()) lines << ClauseLine(QStringLiteral("SINGLE TABLE "));
    lines << ClauseLine(QStringLiteral("HASHKEYS ") + s.hashKeys.text + QChar(' '));
    if (s.hashFunction.filled()) lines << ClauseLine(QStringLiteral("HASH IS ") + s.hashFunction.text + QChar(' '));
  }
  lines << FilledClauses({{"TABLESPACE ", FilledName(s.storage.tablespace)},
                          {"SIZE ", s.size.text},
                          {"PCTFREE ", s.storage.pctFree.text},
                          {"PCTUSED ", s.pctUsed.text},
                          {"INITRANS ", s.storage.iniTrans.text},
                          {"MAXTRANS ", s.storage.maxTrans.text}});
  lines << StorageClause(CreateStorageItems(s.storage));
  if (s.parallel.ticked()) lines << ClauseLine(QStringLiteral("PARALLEL ") + s.degree.text);
  if (s.rowDependencies.ticked()) lines << ClauseLine(QStringLiteral("ROWDEPENDENCIES "));
  if (s.cache.ticked()) lines << ClauseLine(QStringLiteral("CACHE "));
  return {lines.join(kCrLf), QString()};
}

BuiltScript CreateClusterIndexScript(const ClusterScriptState& s) {
  if (s.name.text.trimmed().isEmpty()) return Refused(kNoClusterName);
  const QString prefix = WrittenOwner(s.owner);
  const StorageState& f = s.indexStorage;
  QStringList lines{QString(), QStringLiteral("CREATE INDEX ") + prefix + WrittenName(s.indexName) + QChar(' '),
                    ClauseLine(QStringLiteral("ON CLUSTER ") + prefix + WrittenName(s.name) + QChar(' '))};
  lines << FilledClauses({{"TABLESPACE ", FilledName(f.tablespace)},
                          {"PCTFREE ", f.pctFree.text},
                          {"INITRANS ", f.iniTrans.text},
                          {"MAXTRANS ", f.maxTrans.text}});
  lines << StorageClause(CreateStorageItems(f));
  return {lines.join(kCrLf), QString()};
}

QString AlterClusterScript(const ClusterScriptState& s) {
  const StorageState& f = s.storage;
  QStringList clauses;
  if (f.tablespace.set()) clauses << ClauseLine(QStringLiteral("TABLESPACE ") + WrittenName(f.tablespace));
  const std::pair<const char*, const ScriptField*> attributes[] = {{"SIZE ", &s.size},
                                                                   {"PCTFREE ", &f.pctFree},
                                                                   {"PCTUSED ", &s.pctUsed},
                                                                   {"INITRANS ", &f.iniTrans},
                                                                   {"MAXTRANS ", &f.maxTrans}};
  for (const auto& [keyword, field] : attributes)
    if (field->set()) clauses << ClauseLine(QString::fromLatin1(keyword) + field->text);

  QList<StorageItem> items;
  const std::pair<const char*, const ScriptField*> extents[] = {
      {"INITIAL", &f.initialExtent}, {"NEXT", &f.nextExtent}, {"MINEXTENTS", &f.minExtents}};
  for (const auto& [keyword, field] : extents)
    if (field->set()) items.append({QString::fromLatin1(keyword), field->text});
  if (f.maxExtents.set())
    items.append({QStringLiteral("MAXEXTENTS"), f.maxExtents.text});
  else if (f.unlimited.changed() && f.unlimited.ticked())
    items.append({QStringLiteral("MAXEXTENTS"), QStringLiteral("UNLIMITED")});
  if (f.pctIncrease.set()) items.append({QStringLiteral("PCTINCREASE"), f.pctIncrease.text});
  clauses << StorageClause(items);

  if (s.parallel.ticked() && (s.degree.changed() || s.parallel.changed()))
    clauses << ClauseLine(QStringLiteral("PARALLEL ") + s.degree.text);
  else if (s.parallel.changed())
    clauses << ClauseLine(QStringLiteral("NOPARALLEL "));
  if (s.rowDependencies.changed())
    clauses << ClauseLine(s.rowDependencies.ticked() ? QStringLiteral("ROWDEPENDENCIES ")
                                                     : QStringLiteral("NOROWDEPENDENCIES "));
  if (s.cache.changed()) clauses << ClauseLine(s.cache.ticked() ? QStringLiteral("CACHE ") : QStringLiteral("NOCACHE "));
  if (clauses.isEmpty()) return QString();
  return (QStringList{QStringLiteral("ALTER CLUSTER ") + WrittenObject(s.owner, s.name)} + clauses)
      .join(kCrLf);
}

}  // namespace tarvik::editors
