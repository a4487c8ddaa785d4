#include "platform/ui/vb_types.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPalette>
#include <QRegularExpression>
#include <cmath>

namespace tarvik::ui {

QColor vbColor(quint32 bgr) {
  if (bgr & 0x80000000u) {
    const QPalette pal = QApplication::palette();
    switch (bgr & 0xFFu) {
      case 0x05: return pal.color(QPalette::Base);
      case 0x08: return pal.color(QPalette::Text);
      case 0x0F: return pal.color(QPalette::Button);
      case 0x12: return pal.color(QPalette::ButtonText);
      case 0x0D: return pal.color(QPalette::Highlight);
      case 0x0E: return pal.color(QPalette::HighlightedText);
      default: return pal.color(QPalette::Window);
    }
  }
  return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

int vbKeyCode(const QKeyEvent* e) {
  const int k = e->key();
  if (k >= Qt::Key_F1 && k <= Qt::Key_F16) return 112 + (k - Qt::Key_F1);
  if (k >= Qt::Key_A && k <= Qt::Key_Z) return k;  // same as ASCII upper case
  if (k >= Qt::Key_0 && k <= Qt::Key_9) return k;
  switch (k) {
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Tab: case Qt::Key_Backtab: return 9;
    case Qt::Key_Return: case Qt::Key_Enter: return 13;
    case Qt::Key_Shift: return 16;
    case Qt::Key_Control: return 17;
    case Qt::Key_Alt: return 18;
    case Qt::Key_Escape: return 27;
    case Qt::Key_Space: return 32;
    case Qt::Key_PageUp: return 33;
    case Qt::Key_PageDown: return 34;
    case Qt::Key_End: return 35;
    case Qt::Key_Home: return 36;
    case Qt::Key_Left: return 37;
    case Qt::Key_Up: return 38;
    case Qt::Key_Right: return 39;
    case Qt::Key_Down: return 40;
    case Qt::Key_Insert: return 45;
    case Qt::Key_Delete: return 46;
    default: break;
  }
  return 0;
}

int vbKeyAscii(const QKeyEvent* e) {
  if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) return 13;
  if (e->key() == Qt::Key_Escape) return 27;
  if (e->key() == Qt::Key_Backspace) return 8;
  const QString t = e->text();
  if (t.isEmpty()) return 0;
  const char16_t c = t.at(0).unicode();
  if (c == 0x7F) return 0;  // Delete gives no character
  return c;
}

int vbShift(Qt::KeyboardModifiers m) {
  return (m & Qt::ShiftModifier ? 1 : 0) | (m & Qt::ControlModifier ? 2 : 0) | (m & Qt::AltModifier ? 4 : 0);
}

int vbButton(Qt::MouseButton b) {
  switch (b) {
    case Qt::LeftButton: return 1;
    case Qt::RightButton: return 2;
    case Qt::MiddleButton: return 4;
    default: return 0;
  }
}

namespace {
// Length of the number at the start of s from i (sign, digits, one point,
// exponent), or 0.
int scanNumber(const QString& s, int i, double* value) {
  const int start = i;
  const int n = s.size();
  if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
  int digits = 0;
  while (i < n && s[i].isDigit() && s[i].unicode() < 128) { ++i; ++digits; }
  if (i < n && s[i] == '.') {
    ++i;
    while (i < n && s[i].isDigit() && s[i].unicode() < 128) { ++i; ++digits; }
  }
  if (digits == 0) return 0;
  int end = i;
  if (i < n && (s[i] == 'e' || s[i] == 'E')) {
    int j = i + 1;
    if (j < n && (s[j] == '+' || s[j] == '-')) ++j;
    int ed = 0;
    while (j < n && s[j].isDigit() && s[j].unicode() < 128) { ++j; ++ed; }
    if (ed) end = j;
  }
  bool ok = false;
  *value = s.mid(start, end - start).toDouble(&ok);
  if (!ok) *value = 0;
  return end - start;
}
}  // namespace

double leadingNumber(const QString& text) {
  int i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  double v = 0;
  return scanNumber(text, i, &v) ? v : 0;
}

bool isNumericText(const QString& text) {
  const QString t = text.trimmed();
  if (t.isEmpty()) return false;
  double v = 0;
  return scanNumber(t, 0, &v) == t.size();
}

QString formatNumberText(const QString& text, const QString& format) {
  if (format.isEmpty() || !isNumericText(text)) return text;
  const double v = text.trimmed().toDouble();
  const int point = format.indexOf('.');
  const QString intPart = point < 0 ? format : format.left(point);
  const QString fracPart = point < 0 ? QString() : format.mid(point + 1);
  const bool group = intPart.contains(',');
  const int minInt = int(intPart.count('0'));
  const int decimals = int(fracPart.count('0') + fracPart.count('#'));
  const int minDec = int(fracPart.count('0'));

  QString digits = QString::number(std::fabs(v), 'f', decimals);
  QString ip = digits, fp;
  if (const int dot = digits.indexOf('.'); dot >= 0) {
    ip = digits.left(dot);
    fp = digits.mid(dot + 1);
  }
  while (fp.size() > minDec && fp.endsWith('0')) fp.chop(1);
  ip.remove(QRegularExpression(QStringLiteral("^0+")));
  while (ip.size() < minInt) ip.prepend('0');
  if (group) {
    for (int i = int(ip.size()) - 3; i > 0; i -= 3) ip.insert(i, ',');
  }
  QString out = ip;
  if (!fp.isEmpty()) out += '.' + fp;
  if (v < 0 && (!ip.isEmpty() || !fp.isEmpty()) && out.contains(QRegularExpression(QStringLiteral("[1-9]"))))
    out.prepend('-');
  return out;
}

}  // namespace tarvik::ui
