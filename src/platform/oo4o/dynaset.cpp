#include "platform/ado/state.h"
#include "platform/oo4o/oo4o.h"

namespace tarvik::oo4o {

namespace {

int oraIDataType(server::OraType t) {
  using T = server::OraType;
  switch (t) {
    case T::Varchar2: case T::NVarchar2: return ORATYPE_VARCHAR2;
    case T::Number: case T::Float: return ORATYPE_NUMBER;
    case T::Long: return ORATYPE_LONG;
    case T::Date: return ORATYPE_DATE;
    case T::Raw: return ORATYPE_RAW;
    case T::LongRaw: return ORATYPE_LONGRAW;
    case T::Char: case T::NChar: return ORATYPE_CHAR;
    case T::BinaryFloat: return ORATYPE_BFLOAT;
    case T::BinaryDouble: return ORATYPE_BDOUBLE;
    case T::RowId: return ORATYPE_ROWID;
    case T::Object: return ORATYPE_OBJECT;
    case T::Clob: case T::NClob: return ORATYPE_CLOB;
    case T::Blob: return ORATYPE_BLOB;
    case T::BFile: return ORATYPE_BFILE;
    case T::Timestamp: return ORATYPE_TIMESTAMP;
    case T::TimestampTz: return ORATYPE_TIMESTAMPTZ;
    case T::IntervalYM: return ORATYPE_INTERVALYM;
    case T::IntervalDS: return ORATYPE_INTERVALDS;
    case T::TimestampLtz: return ORATYPE_TIMESTAMPLTZ;
    case T::Collection: return ORATYPE_TABLE;
    case T::RefCursor: return ORATYPE_CURSOR;
    case T::Boolean: return 252;
  }
  return ORATYPE_VARCHAR2;
}

}  // namespace

// ---- field ------------------------------------------------------------------

QString OraField::Name() const { return dyn_->rs_.Fields(index_).Name(); }

int OraField::OraIDataType() const { return oraIDataType(dyn_->rs_.Fields(index_).Desc().type); }

QString OraField::TypeName() const { return QString::fromStdString(dyn_->rs_.Fields(index_).Desc().typeName); }

long OraField::OraMaxSize() const { return static_cast<long>(dyn_->rs_.Fields(index_).Desc().size); }

QVariant OraField::Value() const {
  QVariant v;
  dyn_->check([&] { v = dyn_->rs_.Fields(index_).Value(); });
  return v;
}

void OraField::setValue(const QVariant& v) {
  dyn_->check([&] { dyn_->rs_.Fields(index_).setValue(v); });
}

bool OraField::IsNull() const { return !Value().isValid(); }

std::shared_ptr<OraClob> OraField::Clob() const {
  std::shared_ptr<OraClob> out;
  dyn_->check([&] {
    const server::Value& v = dyn_->rs_.Fields(index_).RawValue();
    out = std::make_shared<OraClob>(v.isNull() ? std::nullopt : std::optional<QString>(QString::fromStdString(v.raw())));
  });
  return out;
}

std::shared_ptr<OraBlob> OraField::Blob() const {
  std::shared_ptr<OraBlob> out;
  dyn_->check([&] {
    const server::Value& v = dyn_->rs_.Fields(index_).RawValue();
    out = std::make_shared<OraBlob>(v.isNull() ? std::nullopt : std::optional<QByteArray>(QByteArray::fromStdString(v.raw())));
  });
  return out;
}

std::shared_ptr<OraBFile> OraField::BFile() const {
  std::shared_ptr<OraBFile> out;
  dyn_->check([&] {
    const server::Value& v = dyn_->rs_.Fields(index_).RawValue();
    out = std::make_shared<OraBFile>(v.isNull() ? std::nullopt : std::optional<QString>(QString::fromStdString(v.raw())),
                                     dyn_->db_);
  });
  return out;
}

// ---- dynaset ----------------------------------------------------------------

OraDynaset::OraDynaset(std::shared_ptr<OraDatabase> db, ado::Recordset rs) : db_(std::move(db)), rs_(std::move(rs)) {
  const int n = rs_.Fields().Count();
  fields_.resize(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    fields_[static_cast<size_t>(i)].dyn_ = this;
    fields_[static_cast<size_t>(i)].index_ = i;
  }
}

void OraDynaset::check(const std::function<void()>& f) const {
  try {
    f();
  } catch (const ado::AdoError& e) {
    db_->raise(e);
  }
}

int OraDynaset::FieldCount() const { return static_cast<int>(fields_.size()); }

OraField& OraDynaset::Fields(int index) {
  if (index < 0 || index >= FieldCount()) throw OraException(4119, QStringLiteral("Field %1 not found").arg(index));
  return fields_[static_cast<size_t>(index)];
}

OraField& OraDynaset::Fields(const QString& name) {
  for (OraField& f : fields_)
    if (f.Name().compare(name, Qt::CaseInsensitive) == 0) return f;
  throw OraException(4119, QStringLiteral("Field '%1' not found").arg(name));
}

bool OraDynaset::Eof() const { return rs_.Eof(); }
bool OraDynaset::Bof() const { return rs_.Bof(); }
void OraDynaset::MoveNext() { check([&] { rs_.MoveNext(); }); }
void OraDynaset::MovePrevious() { check([&] { rs_.MovePrevious(); }); }
void OraDynaset::MoveFirst() { check([&] { rs_.MoveFirst(); }); }
void OraDynaset::MoveLast() { check([&] { rs_.MoveLast(); }); }

long OraDynaset::RecordCount() const {
  if (rs_.State() == ado::adStateClosed) return 0;
  long n = 0;
  check([&] { n = rs_.RecordCount(); });
  return n;
}

QVariant OraDynaset::Bookmark() const {
  QVariant b;
  check([&] { b = rs_.Bookmark(); });
  return b;
}

void OraDynaset::setBookmark(const QVariant& bookmark) { check([&] { rs_.setBookmark(bookmark); }); }

bool OraDynaset::Updatable() const { return rs_.Updatable(); }

void OraDynaset::Edit() {
  if (!Updatable()) throw OraException(4108, QStringLiteral("Dynaset is not updatable"));
  check([&] { rs_.Status(); });  // needs a current row
  editing_ = true;
}

void OraDynaset::AddNew() {
  check([&] { rs_.AddNew(); });
  editing_ = true;
}

void OraDynaset::Update() {
  check([&] { rs_.Update(); });
  editing_ = false;
}

void OraDynaset::Delete() { check([&] { rs_.Delete(); }); }

void OraDynaset::Close() {
  if (rs_.State() != ado::adStateClosed) rs_.Close();
}

}  // namespace tarvik::oo4o
