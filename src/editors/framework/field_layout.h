#pragma once
// The controls of the index, cluster and tablespace editors' pages, placed in twips
// where the design puts them: each field with its caption to its left,
// check boxes with theirs to their right.

#include <QString>
#include <QStringList>

#include "editors/framework/storage_fields.h"

class QWidget;

namespace tarvik::editors {

ui::TextBox* NewTextBox(const char* name, int maxLength = 0);
// A combo box that takes typed text (no items).
ui::ComboBox* NewComboBox(const char* name);
// A drop-down list of fixed items with none selected.
ui::ComboBox* NewDropDownList(const char* name, const QStringList& items);
ui::CheckBox* NewCheckBox(const char* name, const QString& caption);

// The field at left, top and width (twips) within the parent, and its
// caption ending just before it.
void PlaceField(QWidget* parent, const QString& caption, QWidget* field, int left, int top, int width);
// A check box at left, top with its caption to its right.
void PlaceCheckBox(QWidget* parent, ui::CheckBox* box, int left, int top);
// The "%" after a field.
void PlacePercent(QWidget* parent, QWidget* field);
// Grows a frame to hold a control placed in it, with a margin, when the
// control's caption in the font used passes the frame's edge.
void GrowToHold(QWidget* frame, QWidget* control);

// The storage fields made, named after the window's members with `infix`
// behind the type ("txtPctFree", "txtIdxPctFree"). Limited, free space
// takes two digits and the transactions and the increase three.
void NewStorageFields(const StorageFields& fields, const char* infix, bool limited);
// Tablespace, Free %, Ini Trans and Max Trans one under another from left,
// top: the tablespace 2400 twips wide, the numbers `width`.
void PlaceSpaceColumn(QWidget* frame, const StorageFields& fields, int left, int top, int width);
// Initial, Next, Min and Max Extents one under another from left, top,
// Unlimited beside Max Extents and Increase % below them.
void PlaceExtentColumn(QWidget* frame, const StorageFields& fields, int left, int top);

// Selects the item of that text in a drop-down list (raising Click); an
// empty text leaves no item selected.
void SelectListItem(ui::ComboBox* list, const QString& text);

}  // namespace tarvik::editors
