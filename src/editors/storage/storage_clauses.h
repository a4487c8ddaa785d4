#pragma once
// The pieces the index and cluster editors' statements are made of: clause
// lines of four blanks, the STORAGE clause with its items of eight and its
// brackets of seven, and the names a statement writes.

#include <QString>
#include <QStringList>

#include "core/script_lines.h"
#include "editors/framework/storage_fields.h"

namespace tarvik::ui {
class CheckBox;
class ComboBox;
class TextBox;
}  // namespace tarvik::ui

namespace tarvik::editors {

using core::kCrLf;

// "    " and the clause.
QString ClauseLine(const QString& clause);
// "        ", the keyword, a blank and the value.
QString StorageItem(const QString& keyword, const QString& value);
// The lines "    STORAGE ", "       ( ", the items and "       )"; no lines
// at all without items.
QStringList StorageClause(const QStringList& items);

// The STORAGE items of a CREATE: each filled field in the clause's order,
// the maximum as its number, else UNLIMITED when the box is ticked.
QStringList CreateStorageItems(const StorageFields& fields);

// A field's value has left the value loaded into its Tag.
bool Changed(const ui::TextBox* field);
bool Changed(const ui::ComboBox* field);
// A check box's value differs from the number in its Tag.
bool Changed(const ui::CheckBox* box);

// A name as statements write it: a loaded one (still equal to its Tag, or
// an item of a combo box's list) quoted where it needs it, a typed one as
// typed once it is one identifier (core::TypedIdent throws otherwise).
QString NameText(const QString& text, const QString& tag);
QString NameText(const ui::TextBox* field);
QString NameText(const ui::ComboBox* field);
// The owner and a dot before a name: nothing for the logged-on user, an
// empty owner and PUBLIC; a loaded owner quoted where it needs it.
QString OwnerPrefix(const ui::ComboBox* owner);

// The text of the number in a Tag ("" is 0).
int TagNumber(const QString& tag);

}  // namespace tarvik::editors
