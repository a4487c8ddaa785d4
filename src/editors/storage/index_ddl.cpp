// The index editor's statements: CREATE INDEX from the fields, ALTER INDEX
// from the fields that left their loaded values, and the CREATE text in
// the script viewer.

#include "editors/storage/index_ddl.h"

#include "core/globals.h"
#include "core/messages.h"
#include "core/runtime_error.h"
#include "core/texthelpers.h"
#include "editors/storage/frm_index.h"
#include "editors/storage/storage_clauses.h"
#include "platform/ui/controls.h"

namespace tarvik::editors {

namespace {

const QString kNoName = QStringLiteral("Index Name 을 입력하세요!");
const QString kIotIndex = QStringLiteral("Table 에서 Script를 보세요!");
const QString kPartitionIndex = QStringLiteral("Partition Index Script 개발중...");

}  // namespace

bool frmIndex::BuildCreateStatement(QString& text) {
  try {
    if (!PrepareCreateNames(kNoName)) return false;
    const QString indexType = cboIndexType->text();
    if (indexType == QLatin1String("IOT - TOP")) {
      core::ShowNoticeBox(kIotIndex);
      return false;
    }

    const bool keyword = indexType == QLatin1String("BITMAP") || indexType == QLatin1String("UNIQUE");
    QStringList lines{(keyword ? QStringLiteral("CREATE ") + indexType + QStringLiteral(" INDEX ")
                               : QStringLiteral("CREATE INDEX ")) +
                      OwnerPrefix(cboOwner) + NameText(txtName)};
    const QString table = OwnerPrefix(cboTableOwner) + NameText(cboTableName);
    const QString storageType = cboStorageType->text();
    if (cboObjectType->text() == QLatin1String("CLUSTER")) {
      lines << ClauseLine(QStringLiteral("ON CLUSTER ") + table);
    } else {
      if (storageType == QLatin1String("PARTITION")) {
        core::ShowNoticeBox(kPartitionIndex);
        return false;
      }
      lines << ClauseLine(QStringLiteral("ON ") + table + QStringLiteral(" (") + txtColumn->text() + QChar(')'));
      if (storageType == QLatin1String("TEMPORARY")) {
        text = lines.join(kCrLf);
        return true;
      }
    }
    if (!cboTablespace->text().isEmpty()) lines << ClauseLine(QStringLiteral("TABLESPACE ") + NameText(cboTablespace));
    const std::pair<const char*, ui::TextBox*> physical[] = {
        {"PCTFREE ", txtPctFree}, {"INITRANS ", txtIniTrans}, {"MAXTRANS ", txtMaxTrans}};
    for (const auto& [clause, field] : physical)
      if (!field->text().isEmpty()) lines << ClauseLine(QString::fromLatin1(clause) + field->text());

    lines << StorageClause(CreateStorageItems(Storage()));
    text = lines.join(kCrLf);
    return true;
  } catch (const std::exception& e) {
    core::ShowErrorBox(core::ErrorDescription(e));
    return false;
  }
}

bool frmIndex::BuildAlterStatement(QString& text) {
  return BuildAlterIndexStatement(cboOwner, txtName, Storage(), text);
}

// The viewer shows the CREATE text alone, in every mode.
void frmIndex::ShowCreateScript() {
  try {
    QString text;
    if (BuildCreateStatement(text)) ScriptPreview(text);
  } catch (const std::exception& e) {
    core::ShowErrorBox(core::ErrorDescription(e));
  }
}

bool BuildAlterIndexStatement(ui::ComboBox* owner, const ui::TextBox* indexName, const StorageFields& f,
                              QString& text) {
  try {
    if (owner->text().isEmpty()) owner->setText(core::CurrentUser);
    // The index as loaded: a name typed over a locked field names nothing.
    const QString name = indexName->tag().isEmpty() ? indexName->text() : core::QuoteIdent(indexName->tag());
    // An emptied field has no value to set.
    const auto set = [](const auto* field) { return Changed(field) && !field->text().isEmpty(); };

    QStringList clauses;
    if (set(f.tablespace)) clauses << ClauseLine(QStringLiteral("TABLESPACE ") + NameText(f.tablespace));
    if (set(f.pctFree)) clauses << ClauseLine(QStringLiteral("PCTFREE ") + f.pctFree->text());
    if (set(f.iniTrans)) clauses << ClauseLine(QStringLiteral("INITRANS ") + f.iniTrans->text());
    if (set(f.maxTrans)) clauses << ClauseLine(QStringLiteral("MAXTRANS ") + f.maxTrans->text());

    QStringList items;
    if (set(f.initialExtent)) items << StorageItem(QStringLiteral("INITIAL"), f.initialExtent->text());
    if (set(f.nextExtent)) items << StorageItem(QStringLiteral("NEXT"), f.nextExtent->text());
    if (set(f.minExtents)) items << StorageItem(QStringLiteral("MINEXTENTS"), f.minExtents->text());
    if (set(f.maxExtents) && f.unlimited->value() != 1)
      items << StorageItem(QStringLiteral("MAXEXTENTS"), f.maxExtents->text());
    else if (f.unlimited->value() == 1 && TagNumber(f.unlimited->tag()) != 1)
      items << QStringLiteral("        MAXEXTENTS UNLIMITED");
    if (set(f.pctIncrease)) items << StorageItem(QStringLiteral("PCTINCREASE"), f.pctIncrease->text());
    clauses << StorageClause(items);

    if (clauses.isEmpty()) {
      text.clear();
      return true;
    }
    // Only a rebuild moves an index or changes its free space or first extent.
    if (set(f.tablespace) || set(f.pctFree) || set(f.initialExtent)) clauses.prepend(ClauseLine(QStringLiteral("REBUILD")));
    text = (QStringList{QStringLiteral("ALTER INDEX ") + OwnerPrefix(owner) + name} + clauses).join(kCrLf);
    return true;
  } catch (const std::exception& e) {
    core::ShowErrorBox(core::ErrorDescription(e));
    return false;
  }
}

}  // namespace tarvik::editors
