#pragma once

#include <QColor>
#include <QKeyEvent>
#include <QString>
#include <QtGlobal>

class QMouseEvent;

namespace tarvik::ui {

// Colours as the windows write them: &HBBGGRR, or a system colour
// (&H800000nn) that maps to a palette role.
QColor vbColor(quint32 bgr);
inline constexpr quint32 vbWindowBackground = 0x80000005;  // Base
inline constexpr quint32 vbWindowText = 0x80000008;        // Text
inline constexpr quint32 vbButtonFace = 0x8000000F;        // Button
inline constexpr quint32 vbGrey = 0xE0E0E0;
inline constexpr quint32 vbYellow = 0x00FFFF;

// Key codes as the handlers compare them (F5 = 116, Enter = 13, Esc = 27,
// arrows 37-40, Delete 46, letters upper-case ASCII); 0 when none.
int vbKeyCode(const QKeyEvent* e);
// The character of a key press (KeyAscii); 0 when the key gives none.
int vbKeyAscii(const QKeyEvent* e);
// Shift state: 1 Shift, 2 Ctrl, 4 Alt.
int vbShift(Qt::KeyboardModifiers m);
// Mouse button: 1 left, 2 right, 4 middle.
int vbButton(Qt::MouseButton b);

// Raises a control's KeyDown and then KeyPress for a key event; true when
// a handler cancelled the key (set its code or character to 0), so the
// control's own handling is skipped.
template <class Control>
bool RaiseKeyEvents(Control* control, const QKeyEvent* e, int ascii) {
  int code = vbKeyCode(e);
  if (code) {
    emit control->KeyDown(&code, vbShift(e->modifiers()));
    if (!code) return true;
  }
  if (ascii) {
    emit control->KeyPress(&ascii);
    if (!ascii) return true;
  }
  return false;
}
template <class Control>
bool RaiseKeyEvents(Control* control, const QKeyEvent* e) {
  return RaiseKeyEvents(control, e, vbKeyAscii(e));
}

// The leading number of a text, as Val reads it ("12abc" -> 12, "" -> 0).
double leadingNumber(const QString& text);
// True when the whole text (blanks around allowed) is a number.
bool isNumericText(const QString& text);
// Number formats the grids use: "#,###" and the like ("#,##0", "###,###,##0").
// A text that is not a number comes back unchanged.
QString formatNumberText(const QString& text, const QString& format);

}  // namespace tarvik::ui
