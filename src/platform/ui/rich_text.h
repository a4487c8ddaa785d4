#pragma once

#include <QPlainTextEdit>

namespace tarvik::ui {

// The text box of SQL, program source, scripts, logs and parameter files:
// plain text only. Text comes back with CR LF line breaks, as the windows
// split and compare it; selection positions count one per line break.
class RichTextBox : public QPlainTextEdit {
  Q_OBJECT
 public:
  explicit RichTextBox(QWidget* parent = nullptr);

  QString text() const;
  // Raises Change, as typing does.
  void setText(const QString& text);
  // Appends a piece at the end (old text + piece) and shows the end.
  void appendText(const QString& piece);

  int selStart() const;
  void setSelStart(int pos);
  int selLength() const;
  void setSelLength(int length);
  QString selText() const;
  void setSelText(const QString& text);

  // Read-only with a grey background.
  bool locked() const { return isReadOnly(); }
  void setLocked(bool on);

  // Whole-file text IO (the only way windows read and write text files).
  // Both throw PlatformError with the reason when the file cannot be used.
  void loadFile(const QString& path);
  // `ansi` writes in the ANSI code page (parameter files); else UTF-8.
  void saveFile(const QString& path, bool ansi = false) const;

  QString tag() const { return tag_; }
  void setTag(const QString& t) { tag_ = t; }

 signals:
  void Change();
  void KeyDown(int* keyCode, int shift);
  void KeyPress(int* keyAscii);

 protected:
  void keyPressEvent(QKeyEvent* e) override;

 private:
  QString tag_;
};

}  // namespace tarvik::ui
