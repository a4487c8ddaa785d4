#pragma once
// The standard message boxes every window reports through. Titles, icons
// and the padding of short texts are fixed here so a message looks the
// same wherever it comes from.

#include <QString>

#include <cstdint>

namespace tarvik::core {

inline const QString AppTitle = QStringLiteral("Tarvik");

enum class BoxIcon { None, Critical, Question, Exclamation, Information };
enum class BoxButtons { Ok, YesNo, OkCancel };
enum class BoxAnswer { Ok, Cancel, Yes, No };

// One modal box; returns the button pressed. Goes through the ui layer's
// MsgBox, so its test recorder (ui::MsgBoxRecorder) sees every box.
BoxAnswer MsgBox(const QString& text, BoxIcon icon = BoxIcon::None,
                 const QString& title = AppTitle, BoxButtons buttons = BoxButtons::Ok);

// The error box: critical icon, title "작업오류", text unchanged.
void ShowErrorBox(const QString& message);
// The notice box: exclamation icon, title "작업지시", short texts centred.
void ShowNoticeBox(const QString& message);
// The completion box: information icon, title "작업완료", padded as the notice box.
void ShowDoneBox(const QString& message);
// "Tarvik" box with six blanks, "개 발 중 . . ." and twenty blanks.
void ShowUnderDevelopment();
// Lists and clears the errors pending on MainConnection (critical, "Oracle
// Error"); with none pending and a non-zero number, the run-time error of
// that number in an exclamation box; with none and 0, nothing. Never throws.
void ShowDbError(int32_t errorNumber);
// A plain box: OK, no icon, the application's title.
void ShowPlainBox(const QString& text);

// A text under 30 characters gets floor((30 - L) / 2) blanks before it and
// that many plus 10 after it; longer texts are returned unchanged.
QString PadBoxText(const QString& message);
// The tool's own message text of a run-time error number.
QString RuntimeErrorText(int32_t number);
// Title of the run-time error box of ShowDbError.
inline const QString RuntimeErrorTitle = QStringLiteral("Run-time Error");

// Run-time error numbers the shared procedures raise and report.
enum RuntimeErrorNumber : int32_t {
  ErrInvalidCall = 5,
  ErrOverflow = 6,
  ErrSubscript = 9,
  ErrTypeMismatch = 13,
  ErrFileNotFound = 53,
  ErrObjectNotSet = 91,
  ErrProvider = -2147467259,  // failures reported by the data provider
};

}  // namespace tarvik::core
