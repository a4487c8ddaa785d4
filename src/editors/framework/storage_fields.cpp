#include "editors/framework/storage_fields.h"

#include "platform/ui/controls.h"

namespace tarvik::editors {

namespace {

// A maximum extent count from here up is "unlimited".
constexpr double kUnlimitedExtents = 2147483645;

}  // namespace

StorageFields BlockFields(StorageBlock& b) {
  return {b.cboTablespace,    b.txtPctFree,    b.txtIniTrans,   b.txtMaxTrans,  b.txtInitialExtent,
          b.txtNextExtent,    b.txtMinExtents, b.txtMaxExtents, b.chkUnlimited, b.txtPctIncrease};
}

StorageState StorageStateOf(const StorageFields& f) {
  return {FieldOf(f.tablespace),    FieldOf(f.pctFree),    FieldOf(f.iniTrans),   FieldOf(f.maxTrans),
          FieldOf(f.initialExtent), FieldOf(f.nextExtent), FieldOf(f.minExtents), FieldOf(f.maxExtents),
          FieldOf(f.pctIncrease),   FieldOf(f.unlimited)};
}

QString ClauseLine(const QString& clause) { return QStringLiteral("    ") + clause; }

QStringList StorageClause(const QList<StorageItem>& items, const QString& indent, const QString& open,
                          int keywordWidth) {
  if (items.isEmpty()) return {};
  const QString bracket = indent + QStringLiteral("   ");
  QStringList lines{indent + QStringLiteral("STORAGE "), bracket + open};
  for (const StorageItem& item : items)
    lines << indent + QStringLiteral("    ") + item.keyword.leftJustified(keywordWidth) + QChar(' ') + item.value;
  lines << bracket + QChar(')');
  return lines;
}

QList<StorageItem> CreateStorageItems(const StorageState& s) {
  QList<StorageItem> items;
  const std::pair<const char*, const ScriptField*> extents[] = {
      {"INITIAL", &s.initialExtent}, {"NEXT", &s.nextExtent}, {"MINEXTENTS", &s.minExtents}};
  for (const auto& [keyword, field] : extents)
    if (field->filled()) items.append({QString::fromLatin1(keyword), field->text});
  if (s.maxExtents.filled())
    items.append({QStringLiteral("MAXEXTENTS"), s.maxExtents.text});
  else if (s.unlimited.ticked())
    items.append({QStringLiteral("MAXEXTENTS"), QStringLiteral("UNLIMITED")});
  if (s.pctIncrease.filled()) items.append({QStringLiteral("PCTINCREASE"), s.pctIncrease.text});
  return items;
}

void ShowMaxExtents(const QString& value, ui::TextBox* maxExtents, ui::CheckBox* unlimited) {
  const bool isUnlimited = value.toDouble() >= kUnlimitedExtents;
  maxExtents->setText(isUnlimited ? QString() : value);
  unlimited->setValue(isUnlimited ? 1 : 0);
}

void ShowStorageRow(const StorageFields& f, const std::function<QString(const char*)>& column) {
  f.tablespace->setText(column("TABLESPACE_NAME"));
  f.pctFree->setText(column("PCT_FREE"));
  f.iniTrans->setText(column("INI_TRANS"));
  f.maxTrans->setText(column("MAX_TRANS"));
  f.initialExtent->setText(column("INITIAL_EXTENT"));
  f.nextExtent->setText(column("NEXT_EXTENT"));
  f.minExtents->setText(column("MIN_EXTENTS"));
  ShowMaxExtents(column("MAX_EXTENTS"), f.maxExtents, f.unlimited);
  f.pctIncrease->setText(column("PCT_INCREASE"));
}

}  // namespace tarvik::editors
