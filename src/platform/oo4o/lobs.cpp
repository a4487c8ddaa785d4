#include <QFile>

#include "platform/oo4o/oo4o.h"
#include "platform/win/files.h"

namespace tarvik::oo4o {

namespace {
void writeFile(const QString& path, const QByteArray& bytes) {
  QFile f(win::NativePath(path));
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
    throw OraException(4105, QStringLiteral("Cannot write file '%1': %2").arg(path, f.errorString()));
}

QByteArray slice(const QByteArray& all, long amount, long offset) {
  const qsizetype from = offset < 1 ? 0 : offset - 1;
  return amount > 0 ? all.mid(from, amount) : all.mid(from);
}
}  // namespace

void OraClob::setPollingAmount(long amount) {
  polling_ = amount < 0 ? 0 : amount;
  polled_ = 0;
  status_ = ORALOB_SUCCESS;
}

long OraClob::Read(QString& buffer, long chunkSize) {
  buffer.clear();
  if (!text_) {
    status_ = ORALOB_SUCCESS;
    return 0;
  }
  long want = chunkSize > 0 ? chunkSize : 64000;
  if (polling_ > 0) want = std::min(want, polling_ - polled_);
  buffer = text_->mid(offset_ - 1, want);
  const long got = static_cast<long>(buffer.size());
  offset_ += got;
  polled_ += got;
  const bool more = polling_ > 0 && polled_ < polling_ && offset_ <= Size() && got > 0;
  status_ = more ? ORALOB_NEED_DATA : ORALOB_SUCCESS;
  if (!more) polled_ = 0;
  return got;
}

void OraClob::CopyToFile(const QString& path) const { writeFile(path, Value().toUtf8()); }

void OraBlob::CopyToFile(const QString& path, long amount, long offset) const {
  if (!bytes_) throw OraException(4119, QStringLiteral("Cannot copy a NULL LOB."));
  writeFile(path, slice(*bytes_, amount, offset));
}

OraBFile::OraBFile(std::optional<QByteArray> content, QString directory, QString fileName, QString directoryPath)
    : content_(std::move(content)), directory_(std::move(directory)), fileName_(std::move(fileName)),
      directoryPath_(std::move(directoryPath)) {}

void OraBFile::Open() {
  if (IsNull()) throw OraException(4119, QStringLiteral("Cannot open a NULL BFILE."));
  if (!Exists())
    throw OraException(440, QStringLiteral("ORA-22288: file or LOB operation FILEOPEN failed\nNo such file or directory"), 22288);
  open_ = true;
}

void OraBFile::Close() { open_ = false; }

bool OraBFile::Exists() const {
  if (content_) return true;
  return !fileName_.isEmpty() && QFile::exists(win::NativePath(directoryPath_ + '/' + fileName_));
}

QByteArray OraBFile::bytes() const {
  if (content_) return *content_;
  QFile f(win::NativePath(directoryPath_ + '/' + fileName_));
  if (!f.open(QIODevice::ReadOnly))
    throw OraException(440, QStringLiteral("ORA-22288: file or LOB operation FILEOPEN failed\n%1").arg(f.errorString()), 22288);
  return f.readAll();
}

long OraBFile::Size() const { return static_cast<long>(bytes().size()); }

void OraBFile::CopyToFile(const QString& path, long amount, long offset) const {
  if (!open_)
    throw OraException(440, QStringLiteral("ORA-22289: cannot perform FILEREAD operation on an unopened file or LOB"), 22289);
  writeFile(path, slice(bytes(), amount, offset));
}

}  // namespace tarvik::oo4o
