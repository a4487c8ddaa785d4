/*
 * Turns the values of form fields into pieces of Oracle DDL text. The line builders add
 * indentation but no line ends, so joining is left to the caller. Changed and the name helpers
 * both compare a field with its Tag, so the Tag has to hold the loaded value before they run.
 */
#include "editors/storage/storage_clauses.h"

#include "core/globals.h"
#include "core/texthelpers.h"
#include "core/typed_text.h"
#include "editors/skeleton/editor_skeleton.h"
#include "platform/ui/controls.h"

namespace tarvik::editors {

QString ClauseLine(const QString& clause) { return QStringLiteral("    ") + clause; }

QString StorageItem(const QString& keyword, const QString& value) {
  return QStringLiteral("        ") + keyword + QChar(' ') + value;
}

QStringList StorageClause(const QStringList& items) {
  // Oracle rejects a STORAGE clause with empty brackets, so no items means no lines.
  if (items.isEmpty()) return {};
  return QStringList{QStringLiteral("    STORAGE "), QStringLiteral("       ( ")} + items +
         QStringList{QStringLiteral("       )")};
}

QStringList CreateStorageItems(const StorageFields& f) {
  QStringList items;
  const std::pair<const char*, const ui::TextBox*> extents[] = {
      {"INITIAL", f.initialExtent}, {"NEXT", f.nextExtent}, {"MINEXTENTS", f.minExtents}};
  for (const auto& [keyword, field] : extents)
    if (!field->text().isEmpty()) items << StorageItem(QString::fromLatin1(keyword), field->text());
  // A number wins over the box: 50 with the box ticked gives MAXEXTENTS 50. Empty and unticked
  // writes nothing, which leaves the default to the server.
  if (!f.maxExtents->text().isEmpty())
    items << StorageItem(QStringLiteral("MAXEXTENTS"), f.maxExtents->text());
  else if (f.unlimited->value() == 1)
    items << QStringLiteral("        MAXEXTENTS UNLIMITED");
  if (!f.pctIncrease->text().isEmpty()) items << StorageItem(QStringLiteral("PCTINCREASE"), f.pctIncrease->text());
  return items;
}

bool Changed(const ui::TextBox* field) { return field->text() != field->tag(); }
bool Changed(const ui::ComboBox* field) { return field->text() != field->tag(); }
bool Changed(const ui::CheckBox* box) { return box->value() != TagNumber(box->tag()); }

QString NameText(const QString& text, const QString& tag) {
  // An unchanged name keeps its exact case through quoting; an edited one may throw, so callers
  // need a handler.
  return text == tag ? core::QuoteIdent(text) : core::TypedIdent(text);
}
QString NameText(const ui::TextBox* field) { return NameText(field->text(), field->tag()); }
QString NameText(const ui::ComboBox* field) {
  // An item of the list came from the dictionary.
  return EditorSkeleton::Listed(field, field->text()) && !field->text().isEmpty() ? core::QuoteIdent(field->text())
                                                                                   : NameText(field->text(), field->tag());
}

QString OwnerPrefix(const ui::ComboBox* owner) {
  const QString text = owner->text();
  // Comes before the empty and PUBLIC tests, so a loaded or listed owner is left to
  // GetOwnerPrefix.
  if (text == owner->tag() || EditorSkeleton::Listed(owner, text)) return core::GetOwnerPrefix(text);
  if (text.isEmpty() || text == core::CurrentUser || text == QLatin1String("PUBLIC")) return QString();
  return core::TypedIdent(text) + QChar('.');
}

// toInt gives 0 for text that is no number, so an unticked box without a Tag counts as unchanged.
int TagNumber(const QString& tag) { return tag.trimmed().toInt(); }

}  // namespace tarvik::editors
