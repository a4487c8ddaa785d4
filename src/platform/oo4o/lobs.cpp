#include <QFile>
#include <QRegularExpression>

#include "platform/ado/command.h"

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

namespace {

// "bfilename('DIR', 'file')", quotes doubled inside.
bool parseLocator(const QString& text, QString& directory, QString& fileName) {
  static const QRegularExpression form(QStringLiteral("^bfilename\\('((?:[^']|'')*)', '((?:[^']|'')*)'\\)$"));
  const QRegularExpressionMatch m = form.match(text);
  if (!m.hasMatch()) return false;
  directory = m.captured(1).replace(QLatin1String("''"), QLatin1String("'"));
  fileName = m.captured(2).replace(QLatin1String("''"), QLatin1String("'"));
  return true;
}

// The piece one read of a BFILE asks the server for.
constexpr long kBFilePiece = 32767;

}  // namespace

OraBFile::OraBFile(std::optional<QString> locator, std::shared_ptr<OraDatabase> db) : db_(std::move(db)) {
  if (locator && !parseLocator(*locator, directory_, fileName_))
    throw OraException(440, QStringLiteral("ORA-22275: invalid LOB locator specified"), 22275);
}

QVariant OraBFile::scalar(const QString& sql, const QVariantList& values) const {
  if (!db_) throw OraException(4119, QStringLiteral("The BFILE has no database."));
  ado::Command cmd;
  cmd.setActiveConnection(db_->connection());
  cmd.setCommandText(sql);
  cmd.Parameters().Append(cmd.CreateParameter(QStringLiteral("P_DIR"), ado::adVarChar, ado::adParamInput, 255, directory_));
  cmd.Parameters().Append(cmd.CreateParameter(QStringLiteral("P_FILE"), ado::adVarChar, ado::adParamInput, 255, fileName_));
  for (const QVariant& v : values) cmd.Parameters().Append(cmd.CreateParameter(QString(), ado::adInteger, ado::adParamInput, 0, v));
  try {
    ado::Recordset rs = cmd.Execute();
    return rs.Eof() ? QVariant() : rs.Fields(0).Value();
  } catch (const ado::AdoError& e) {
    db_->raise(e);
  }
}

void OraBFile::Open() {
  if (IsNull()) throw OraException(4119, QStringLiteral("Cannot open a NULL BFILE."));
  if (!Exists())
    throw OraException(440, QStringLiteral("ORA-22288: file or LOB operation FILEOPEN failed\nNo such file or directory"),
                       22288);
  open_ = true;
}

void OraBFile::Close() { open_ = false; }

bool OraBFile::Exists() const {
  if (IsNull()) return false;
  return scalar(QStringLiteral("SELECT DBMS_LOB.FILEEXISTS(BFILENAME(:P_DIR, :P_FILE)) FROM DUAL"), {}).toInt() == 1;
}

long OraBFile::Size() const {
  if (IsNull()) return 0;
  return scalar(QStringLiteral("SELECT DBMS_LOB.GETLENGTH(BFILENAME(:P_DIR, :P_FILE)) FROM DUAL"), {}).toLongLong();
}

void OraBFile::CopyToFile(const QString& path, long amount, long offset) const {
  if (!open_)
    throw OraException(440, QStringLiteral("ORA-22289: cannot perform FILEREAD operation on an unopened file or LOB"), 22289);
  const long size = Size();
  const long from = offset < 1 ? 1 : offset;
  const long end = amount > 0 ? std::min(size + 1, from + amount) : size + 1;
  QByteArray bytes;
  for (long at = from; at < end; at += kBFilePiece) {
    const long piece = std::min(kBFilePiece, end - at);
    bytes += scalar(QStringLiteral("SELECT DBMS_LOB.SUBSTR(BFILENAME(:P_DIR, :P_FILE), :P_AMOUNT, :P_OFFSET) FROM DUAL"),
                    {QVariant(static_cast<qlonglong>(piece)), QVariant(static_cast<qlonglong>(at))})
                 .toByteArray();
  }
  writeFile(path, bytes);
}

}  // namespace tarvik::oo4o
