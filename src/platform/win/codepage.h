#pragma once
// The ANSI code page of the original platform (CP949: ASCII one byte,
// Hangul two). Column alignment in generated scripts counts bytes in it,
// and parameter files and pipe output are written in it.

#include <QByteArray>
#include <QString>

namespace tarvik::win {

class CodePage {
 public:
  // The iconv name of the code page; "CP949" unless set otherwise.
  static QString Name();
  static void SetName(const QString& name);

  // Characters the code page lacks become "?".
  static QByteArray Encode(const QString& text);
  // Bytes that are not valid in the code page become U+FFFD.
  static QString Decode(const QByteArray& bytes);

  static int ByteLength(const QString& text);
  // The first n bytes; a character cut in two is dropped.
  static QString LeftBytes(const QString& text, int n);
  // n bytes from byte `start` (1-based); n = 0 means to the end. Characters
  // cut at either edge are dropped.
  static QString MidBytes(const QString& text, int start, int n = 0);
  // Trims, pads with the fill's first character, then cuts to `width` bytes.
  static QString PadBytes(const QString& text, int width, const QString& fill = QStringLiteral(" "));
};

// Decodes a byte stream that arrives in pieces (a child's output): a
// character split between two pieces is completed by the next one.
class StreamDecoder {
 public:
  explicit StreamDecoder(const QString& codec = CodePage::Name());
  ~StreamDecoder();
  StreamDecoder(const StreamDecoder&) = delete;
  StreamDecoder& operator=(const StreamDecoder&) = delete;

  QString Decode(const QByteArray& piece);
  // Whatever is left at the end of the stream (an incomplete character
  // becomes U+FFFD).
  QString Flush();

 private:
  void* cd_;
  QByteArray pending_;
};

}  // namespace tarvik::win
