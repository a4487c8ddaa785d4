#include "core/large_values.h"

#include <QFile>

#include "core/globals.h"
#include "core/runtime_error.h"
#include "core/texthelpers.h"
#include "platform/oo4o/oo4o.h"
#include "platform/win/files.h"
#include "platform/win/varianttext.h"

namespace tarvik::core {

QString LargeValuePlaceholder(int oraIDataType) {
  switch (oraIDataType) {
    case oo4o::ORATYPE_LONG: return QStringLiteral("{Long}");
    case oo4o::ORATYPE_LONGRAW: return QStringLiteral("{LongRaw}");
    case oo4o::ORATYPE_CLOB: return QStringLiteral("{CLOB}");
    case oo4o::ORATYPE_BLOB: return QStringLiteral("{BLOB}");
    case oo4o::ORATYPE_BFILE: return QStringLiteral("{BFILE}");
    case oo4o::ORATYPE_TABLE: return QStringLiteral("{Table}");
    case oo4o::ORATYPE_OBJECT: return QStringLiteral("{Object}");
    default: return QString();
  }
}

namespace {

// The whole text, asked for in pieces while the server reports more.
QString readClob(oo4o::OraClob& clob) {
  QString text;
  if (clob.IsNull()) return text;
  clob.setOffset(1);
  clob.setPollingAmount(clob.Size());
  QString piece;
  do {
    clob.Read(piece, ClobPieceSize);
    text += piece;
  } while (clob.Status() == oo4o::ORALOB_NEED_DATA);
  return text;
}

void removeOldPicture(const QString& path) {
  if (FileExists(path)) QFile::remove(path);
}

}  // namespace

bool ReadLargeValue(const QString& placeholder, const std::function<oo4o::OraField&()>& position) {
  const bool clob = placeholder == QLatin1String("{CLOB}");
  const bool blob = placeholder == QLatin1String("{BLOB}");
  const bool bfile = placeholder == QLatin1String("{BFILE}");
  const bool longValue = placeholder == QLatin1String("{Long}") || placeholder == QLatin1String("{LongRaw}");
  if (!clob && !blob && !bfile && !longValue) return false;
  ValueEditorText.clear();
  oo4o::OraField& field = position();
  const QString picture = win::ImageDatPath();
  if (clob) {
    std::shared_ptr<oo4o::OraClob> value = field.Clob();
    if (!value) throw RuntimeError(ErrObjectNotSet);
    ValueEditorText = readClob(*value);
  } else if (blob) {
    std::shared_ptr<oo4o::OraBlob> value = field.Blob();
    if (!value) throw RuntimeError(ErrObjectNotSet);
    removeOldPicture(picture);
    value->CopyToFile(picture);
    ValueEditorKind = QStringLiteral("IMAGE");
  } else if (bfile) {
    std::shared_ptr<oo4o::OraBFile> value = field.BFile();
    if (!value) throw RuntimeError(ErrObjectNotSet);
    value->Open();
    removeOldPicture(picture);
    value->CopyToFile(picture);
    value->Close();
    ValueEditorKind = QStringLiteral("IMAGE");
  } else {
    ValueEditorText = field.IsNull() ? QString() : win::VariantText(field.Value());
  }
  return true;
}

}  // namespace tarvik::core
