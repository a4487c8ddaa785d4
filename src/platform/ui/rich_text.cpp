#include "platform/ui/rich_text.h"

#include <QKeyEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>

#include "platform/ui/platform_error.h"
#include "platform/ui/vb_types.h"
#include "platform/win/files.h"

namespace tarvik::ui {

namespace {
QString toDocument(QString text) {
  text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  text.replace('\r', '\n');
  return text;
}
QString fromDocument(QString text) {
  text.replace(QChar(0x2029), '\n');
  text.replace('\n', QLatin1String("\r\n"));
  return text;
}
}  // namespace

RichTextBox::RichTextBox(QWidget* parent) : QPlainTextEdit(parent) {
  setLineWrapMode(QPlainTextEdit::NoWrap);
  connect(this, &QPlainTextEdit::textChanged, this, &RichTextBox::Change);
}

QString RichTextBox::text() const { return fromDocument(toPlainText()); }

void RichTextBox::setText(const QString& text) { setPlainText(toDocument(text)); }

void RichTextBox::appendText(const QString& piece) {
  QTextCursor c(document());
  c.movePosition(QTextCursor::End);
  c.insertText(toDocument(piece));
  setTextCursor(c);
  verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

int RichTextBox::selStart() const { return textCursor().selectionStart(); }

void RichTextBox::setSelStart(int pos) {
  QTextCursor c = textCursor();
  c.setPosition(std::clamp(pos, 0, document()->characterCount() - 1));
  setTextCursor(c);
}

int RichTextBox::selLength() const {
  const QTextCursor c = textCursor();
  return c.selectionEnd() - c.selectionStart();
}

void RichTextBox::setSelLength(int length) {
  QTextCursor c = textCursor();
  const int start = c.selectionStart();
  c.setPosition(start);
  c.setPosition(std::clamp(start + length, 0, document()->characterCount() - 1), QTextCursor::KeepAnchor);
  setTextCursor(c);
}

QString RichTextBox::selText() const { return fromDocument(textCursor().selectedText()); }

void RichTextBox::setSelText(const QString& text) {
  QTextCursor c = textCursor();
  c.insertText(toDocument(text));
  setTextCursor(c);
}

void RichTextBox::setLocked(bool on) {
  setReadOnly(on);
  QPalette pal = palette();
  pal.setColor(QPalette::Base, on ? vbColor(vbGrey) : vbColor(vbWindowBackground));
  setPalette(pal);
}

void RichTextBox::loadFile(const QString& path) {
  QString content, error;
  if (!win::TextFile::Read(path, content, &error)) throw PlatformError(error);
  setText(content);
}

void RichTextBox::saveFile(const QString& path, bool ansi) const {
  QString error;
  if (!win::TextFile::Write(path, text(), ansi ? win::TextFile::Encoding::Ansi : win::TextFile::Encoding::Utf8, &error))
    throw PlatformError(error);
}

void RichTextBox::keyPressEvent(QKeyEvent* e) {
  if (RaiseKeyEvents(this, e)) return;
  QPlainTextEdit::keyPressEvent(e);
}

}  // namespace tarvik::ui
