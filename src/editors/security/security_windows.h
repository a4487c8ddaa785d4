#pragma once
// What the profile, role and user editors share beyond their scripts.

#include <QString>

namespace tarvik::ui {
class TextBox;
}

namespace tarvik::editors {

// The name a security script writes for the name box: a name still as
// loaded is written bare when it is a plain upper-case identifier (the
// profile DEFAULT included) and quoted otherwise; a typed one as typed
// once it is one identifier (core::TypedIdent throws otherwise).
QString SecurityScriptName(const ui::TextBox* name);
// The same for any name: `loaded` when it came from the dictionary (its
// Tag, a twin's cell, an item of a list).
QString SecurityNameText(const QString& text, bool loaded);

// The script in the value viewer, modal, its buttons all shown; what the
// viewer gives back is not used.
void EditableScriptPreview(const QString& text);

// Registers the profile, role and user editors with the framework.
void RegisterSecurityWindows();

}  // namespace tarvik::editors
