#include "platform/win/codepage.h"

#include <iconv.h>

#include <cerrno>
#include <stdexcept>

namespace tarvik::win {

namespace {

QString g_codePage = QStringLiteral("CP949");

iconv_t openIconv(const QString& to, const QString& from) {
  iconv_t cd = iconv_open(to.toLatin1().constData(), from.toLatin1().constData());
  if (cd == reinterpret_cast<iconv_t>(-1))
    throw std::runtime_error("code page not available: " + from.toStdString() + " -> " + to.toStdString());
  return cd;
}

// Converts as much of `in` as possible. Invalid input is replaced by
// `bad` and skipped `skip` bytes at a time; incomplete input at the end is
// left in `rest` when given, else replaced.
QByteArray convert(iconv_t cd, const QByteArray& in, const QByteArray& bad, int skip, QByteArray* rest) {
  QByteArray out;
  out.reserve(in.size() * 2 + 8);
  char* src = const_cast<char*>(in.constData());
  size_t left = static_cast<size_t>(in.size());
  char buf[4096];
  while (left > 0) {
    char* dst = buf;
    size_t room = sizeof buf;
    size_t r = iconv(cd, &src, &left, &dst, &room);
    out.append(buf, static_cast<qsizetype>(dst - buf));
    if (r != static_cast<size_t>(-1)) continue;
    if (errno == E2BIG) continue;
    if (errno == EINVAL && rest) {
      *rest = QByteArray(src, static_cast<qsizetype>(left));
      left = 0;
      break;
    }
    // EILSEQ, or EINVAL with no place to keep the tail.
    out.append(bad);
    size_t n = std::min(left, static_cast<size_t>(skip));
    if (errno == EILSEQ && skip > 1) {
      // Skip one whole UTF-8 sequence.
      unsigned char c = static_cast<unsigned char>(*src);
      n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
      n = std::min(n, left);
    }
    src += n;
    left -= n;
  }
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  if (rest && left == 0 && rest->isNull()) rest->clear();
  return out;
}

// The code points of `text` with their byte widths in the code page.
struct Piece {
  QString text;
  int bytes;
};

std::vector<Piece> pieces(const QString& text) {
  std::vector<Piece> out;
  iconv_t cd = nullptr;
  for (qsizetype i = 0; i < text.size();) {
    qsizetype len = (text.at(i).isHighSurrogate() && i + 1 < text.size()) ? 2 : 1;
    QString ch = text.mid(i, len);
    i += len;
    if (ch.at(0).unicode() < 0x80) {
      out.push_back({ch, 1});
      continue;
    }
    if (!cd) cd = openIconv(CodePage::Name(), QStringLiteral("UTF-8"));
    QByteArray enc = convert(cd, ch.toUtf8(), "?", 4, nullptr);
    out.push_back({ch, static_cast<int>(enc.size())});
  }
  if (cd) iconv_close(cd);
  return out;
}

}  // namespace

QString CodePage::Name() { return g_codePage; }
void CodePage::SetName(const QString& name) { g_codePage = name; }

QByteArray CodePage::Encode(const QString& text) {
  iconv_t cd = openIconv(Name(), QStringLiteral("UTF-8"));
  QByteArray out = convert(cd, text.toUtf8(), "?", 4, nullptr);
  iconv_close(cd);
  return out;
}

QString CodePage::Decode(const QByteArray& bytes) {
  iconv_t cd = openIconv(QStringLiteral("UTF-8"), Name());
  QByteArray out = convert(cd, bytes, "\xEF\xBF\xBD", 1, nullptr);
  iconv_close(cd);
  return QString::fromUtf8(out);
}

int CodePage::ByteLength(const QString& text) {
  int n = 0;
  for (const Piece& p : pieces(text)) n += p.bytes;
  return n;
}

QString CodePage::LeftBytes(const QString& text, int n) { return n <= 0 ? QString() : MidBytes(text, 1, n); }

QString CodePage::MidBytes(const QString& text, int start, int n) {
  if (start < 1) start = 1;
  const long long from = start - 1;
  const long long to = n <= 0 ? (1LL << 62) : from + n;  // exclusive
  QString out;
  long long pos = 0;
  for (const Piece& p : pieces(text)) {
    if (pos >= from && pos + p.bytes <= to) out += p.text;
    pos += p.bytes;
    if (pos >= to) break;
  }
  return out;
}

QString CodePage::PadBytes(const QString& text, int width, const QString& fill) {
  QString out = text.trimmed();
  const QString ch = fill.isEmpty() ? QStringLiteral(" ") : fill.left(1);
  const int chBytes = std::max(1, ByteLength(ch));
  for (int len = ByteLength(out); len + chBytes <= width; len += chBytes) out += ch;
  return LeftBytes(out, width);
}

StreamDecoder::StreamDecoder(const QString& codec) : cd_(openIconv(QStringLiteral("UTF-8"), codec)) {}

StreamDecoder::~StreamDecoder() { iconv_close(static_cast<iconv_t>(cd_)); }

QString StreamDecoder::Decode(const QByteArray& piece) {
  QByteArray in = pending_ + piece;
  QByteArray rest;
  QByteArray out = convert(static_cast<iconv_t>(cd_), in, "\xEF\xBF\xBD", 1, &rest);
  pending_ = rest;
  return QString::fromUtf8(out);
}

QString StreamDecoder::Flush() {
  if (pending_.isEmpty()) return QString();
  QByteArray in = pending_;
  pending_.clear();
  return QString::fromUtf8(convert(static_cast<iconv_t>(cd_), in, "\xEF\xBF\xBD", 1, nullptr));
}

}  // namespace tarvik::win
