#pragma once
// Applying the four stored fonts to controls, and the rule by which a
// window re-applies them only after they changed (FontGeneration).

#include <QPointer>
#include <QString>

#include <cstdint>

#include "core/globals.h"

class QFont;
class QWidget;

namespace tarvik::core {

// Sets the control's font name, size, bold, italic, strikethrough and
// underline from the record. An empty name or a size below 1 (nothing
// stored yet) leaves the control's own face or size.
void ApplyFontSetting(QWidget* control, const FontSetting& font);
// Copies a control's font into the record's fields (ItemName untouched);
// the size is rounded to whole points, a half to the even neighbour.
void TakeFontSetting(FontSetting& font, const QFont& from);
// Whole points of a size, a half going to the even neighbour (8.5 -> 8).
int16_t WholePoints(double pointSize);

// The window rule: true (and `applied` brought up to date) when
// FontGeneration has moved since the window last applied the fonts.
bool FontsChangedSince(int32_t& applied);

// The main window's browser tree, which the settings dialog gives the new
// object font at once; the main window registers it when it loads.
inline QPointer<QWidget> BrowserFontTarget;

}  // namespace tarvik::core
