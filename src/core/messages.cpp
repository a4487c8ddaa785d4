#include "core/messages.h"

#include <QApplication>

#include <map>

#include "platform/ui/message_box.h"
#include "core/globals.h"
#include "core/pending_errors.h"

namespace tarvik::core {

BoxAnswer MsgBox(const QString& text, BoxIcon icon, const QString& title, BoxButtons buttons) {
  int style = ui::vbOKOnly;
  switch (buttons) {
    case BoxButtons::Ok: break;
    case BoxButtons::YesNo: style = ui::vbYesNo; break;
    case BoxButtons::OkCancel: style = ui::vbOKCancel; break;
  }
  switch (icon) {
    case BoxIcon::Critical: style += ui::vbCritical; break;
    case BoxIcon::Question: style += ui::vbQuestion; break;
    case BoxIcon::Exclamation: style += ui::vbExclamation; break;
    case BoxIcon::Information: style += ui::vbInformation; break;
    case BoxIcon::None: break;
  }
  switch (ui::MsgBox(text, style, title)) {
    case ui::vbYes: return BoxAnswer::Yes;
    case ui::vbNo: return BoxAnswer::No;
    case ui::vbCancel: return BoxAnswer::Cancel;
    default: return BoxAnswer::Ok;
  }
}

QString PadBoxText(const QString& message) {
  const qsizetype length = message.size();
  if (length >= 30) return message;
  const qsizetype before = (30 - length) / 2;
  return QString(before, QChar(' ')) + message + QString(before + 10, QChar(' '));
}

void ShowErrorBox(const QString& message) {
  MsgBox(message, BoxIcon::Critical, QStringLiteral("작업오류"));
}

void ShowNoticeBox(const QString& message) {
  MsgBox(PadBoxText(message), BoxIcon::Exclamation, QStringLiteral("작업지시"));
}

void ShowDoneBox(const QString& message) {
  MsgBox(PadBoxText(message), BoxIcon::Information, QStringLiteral("작업완료"));
}

void ShowUnderDevelopment() {
  MsgBox(QString(6, QChar(' ')) + QStringLiteral("개 발 중 . . .") + QString(20, QChar(' ')),
         BoxIcon::Information, AppTitle);
}

void ShowPlainBox(const QString& text) { MsgBox(text, BoxIcon::None, AppTitle); }

void ShowDbError(int32_t errorNumber) {
  try {
    const QStringList pending = TakePendingErrors(MainConnection.get());
    if (!pending.isEmpty()) {
      QString text;
      for (QString description : pending) {
        description.replace(QChar('\n'), QStringLiteral("\r\n"));
        text += description + QStringLiteral("\r\n");
      }
      while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
      MsgBox(text, BoxIcon::Critical, QStringLiteral("Oracle Error"));
      return;
    }
    if (errorNumber == 0) return;
    MsgBox(QStringLiteral("Error No. : ") + QString::number(errorNumber) + QChar('\r') +
               QStringLiteral("Error Message : ") + RuntimeErrorText(errorNumber),
           BoxIcon::Exclamation, RuntimeErrorTitle);
  } catch (...) {
    // The database error box reports; it never raises to its caller.
  }
}

QString RuntimeErrorText(int32_t number) {
  static const std::map<int32_t, QString> texts = {
      {3, QStringLiteral("Return without call")},
      {5, QStringLiteral("Invalid procedure call or argument")},
      {6, QStringLiteral("Overflow")},
      {7, QStringLiteral("Out of memory")},
      {9, QStringLiteral("Subscript out of range")},
      {11, QStringLiteral("Division by zero")},
      {13, QStringLiteral("Type mismatch")},
      {52, QStringLiteral("Bad file name or number")},
      {53, QStringLiteral("File not found")},
      {57, QStringLiteral("Device I/O error")},
      {70, QStringLiteral("Permission denied")},
      {75, QStringLiteral("Path/File access error")},
      {76, QStringLiteral("Path not found")},
      {91, QStringLiteral("Object variable not set")},
      {94, QStringLiteral("Invalid use of Null")},
      {424, QStringLiteral("Object required")},
      {438, QStringLiteral("Object doesn't support this property or method")},
      {3021, QStringLiteral("Either BOF or EOF is True, or the current record has been deleted")},
      {3704, QStringLiteral("Operation is not allowed when the object is closed")},
      {32755, QStringLiteral("Cancel was selected")},
      {ErrProvider, QStringLiteral("Provider error")},
  };
  const auto it = texts.find(number);
  return it != texts.end() ? it->second : QStringLiteral("Application-defined or object-defined error");
}

}  // namespace tarvik::core
