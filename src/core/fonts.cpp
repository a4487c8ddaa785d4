#include "core/fonts.h"

#include <QFont>
#include <QWidget>

#include <cmath>

namespace tarvik::core {

void ApplyFontSetting(QWidget* control, const FontSetting& font) {
  QFont f = control->font();
  if (!font.FontName.isEmpty()) f.setFamily(font.FontName);
  // Whole points are drawn at the nearest whole pixel height, as on the
  // screens the sizes were chosen for: 8 points give the design font's 8.25.
  if (font.FontSize > 0) {
    const double dpi = control->logicalDpiY();
    f.setPointSizeF(std::round(font.FontSize * dpi / 72.0) * 72.0 / dpi);
  }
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
