#include "core/fonts.h"

#include <QFont>
#include <QWidget>

#include <cmath>

namespace tarvik::core {

void ApplyFontSetting(QWidget* control, const FontSetting& font) {
  QFont f = control->font();
  if (!font.FontName.isEmpty()) f.setFamily(font.FontName);
  if (font.FontSize > 0) f.setPointSize(font.FontSize);
  f.setBold(font.Bold);
  f.setItalic(font.Italic);
  f.setStrikeOut(font.Strikethrough);
  f.setUnderline(font.Underline);
  control->setFont(f);
}

int16_t WholePoints(double pointSize) { return static_cast<int16_t>(std::nearbyint(pointSize)); }

void TakeFontSetting(FontSetting& font, const QFont& from) {
  font.FontName = from.family();
  font.FontSize = WholePoints(from.pointSizeF());
  font.Bold = from.bold();
  font.Italic = from.italic();
  font.Strikethrough = from.strikeOut();
  font.Underline = from.underline();
}

bool FontsChangedSince(int32_t& applied) {
  if (applied == FontGeneration) return false;
  applied = FontGeneration;
  return true;
}

}  // namespace tarvik::core
