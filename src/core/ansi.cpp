#include "core/ansi.h"

#include <iconv.h>

#include <cerrno>

namespace tarvik::core {

namespace {

QByteArray convert(const char* to, const char* from, const QByteArray& input, bool dropTail) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return input;
  QByteArray out(input.size() * 4 + 16, '\0');
  char* in = const_cast<char*>(input.constData());
  size_t inLeft = static_cast<size_t>(input.size());
  char* outPtr = out.data();
  size_t outLeft = static_cast<size_t>(out.size());
  while (inLeft > 0) {
    if (iconv(cd, &in, &inLeft, &outPtr, &outLeft) != static_cast<size_t>(-1)) break;
    if (errno == EINVAL && dropTail) break;  // incomplete sequence at the end
    if (errno == EILSEQ || errno == EINVAL) {  // skip what the code page cannot hold
      ++in;
      --inLeft;
      continue;
    }
    break;
  }
  iconv_close(cd);
  out.truncate(out.size() - static_cast<qsizetype>(outLeft));
  return out;
}

}  // namespace

QByteArray ansiEncode(const QString& text) { return convert("CP949", "UTF-8", text.toUtf8(), false); }

QString ansiDecode(const QByteArray& bytes) {
  return QString::fromUtf8(convert("UTF-8", "CP949", bytes, true));
}

}  // namespace tarvik::core
