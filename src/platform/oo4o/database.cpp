#include <thread>

#include "platform/ado/state.h"
#include "platform/oo4o/oo4o.h"

namespace tarvik::oo4o {

namespace {

server::OraType oraTypeOfServerType(int t) {
  using T = server::OraType;
  switch (t) {
    case ORATYPE_NUMBER: case ORATYPE_SINT: case ORATYPE_BFLOAT: case ORATYPE_BDOUBLE: return T::Number;
    case ORATYPE_LONG: return T::Long;
    case ORATYPE_DATE: return T::Date;
    case ORATYPE_RAW: return T::Raw;
    case ORATYPE_LONGRAW: return T::LongRaw;
    case ORATYPE_CHAR: return T::Char;
    case ORATYPE_CURSOR: return T::RefCursor;
    case ORATYPE_CLOB: return T::Clob;
    case ORATYPE_BLOB: return T::Blob;
    case ORATYPE_BFILE: return T::BFile;
    case ORATYPE_TIMESTAMP: return T::Timestamp;
    case ORATYPE_TIMESTAMPTZ: return T::TimestampTz;
    case ORATYPE_TABLE: return T::Collection;
    case ORATYPE_OBJECT: return T::Object;
    default: return T::Varchar2;
  }
}

[[noreturn]] void notFound(const QString& name) {
  throw OraException(4119, QStringLiteral("Parameter '%1' not found").arg(name));
}

}  // namespace

// ---- session ----------------------------------------------------------------

std::shared_ptr<OraSession> CreateObject(const QString& progId) {
  if (progId.compare(QLatin1String("OracleInProcServer.XOraSession"), Qt::CaseInsensitive) == 0)
    return std::make_shared<OraSession>();
  throw OraException(429, QStringLiteral("ActiveX component can't create object"));
}

std::shared_ptr<OraDatabase> OraSession::OpenDatabase(const QString& databaseName, const QString& connect, long) {
  const qsizetype slash = connect.indexOf('/');
  const QString user = slash < 0 ? connect : connect.left(slash);
  const QString password = slash < 0 ? QString() : connect.mid(slash + 1);
  std::shared_ptr<OraDatabase> db(new OraDatabase);
  db->name_ = databaseName;
  db->user_ = user;
  db->conn_.setConnectionTimeout(10);
  QString alias = databaseName;
  alias.replace('"', QLatin1String("\"\""));
  try {
    // A password with ";" or "=" must not break the string: it goes apart.
    db->conn_.Open(QStringLiteral("Provider=OraOLEDB.Oracle;Data Source=\"%1\"").arg(alias), user.isEmpty() ? QStringLiteral(" ") : user,
                   password);
  } catch (const ado::AdoError& e) {
    lastErr_ = e.NativeError();
    lastErrText_ = e.Description();
    throw OraException(e.NativeError() ? 440 : e.Number(), e.Description(), e.NativeError());
  }
  LastServerErrReset();
  return db;
}

// ---- parameters -------------------------------------------------------------

std::shared_ptr<OraDynaset> OraParameter::Dynaset() const {
  if (!dynaset_) return nullptr;
  struct Held {
    std::shared_ptr<OraDynaset> rows;
    std::shared_ptr<OraDatabase> database;
  };
  auto held = std::make_shared<Held>(Held{dynaset_, database_.lock()});
  return std::shared_ptr<OraDynaset>(held, held->rows.get());
}

OraParameter& OraParameters::Add(const QString& name, const QVariant& value, long direction, int serverType,
                                 const QString& objectName) {
  if (Find(name)) throw OraException(4113, QStringLiteral("Duplicate parameter name '%1'").arg(name));
  auto p = std::make_unique<OraParameter>();
  p->name_ = name;
  p->value_ = value;
  p->direction_ = direction;
  p->serverType_ = serverType;
  p->objectName_ = objectName;
  items_.push_back(std::move(p));
  return *items_.back();
}

void OraParameters::Remove(const QString& name) {
  for (auto it = items_.begin(); it != items_.end(); ++it) {
    if ((*it)->Name().compare(name, Qt::CaseInsensitive) == 0) {
      items_.erase(it);
      return;
    }
  }
  notFound(name);
}

OraParameter* OraParameters::Find(const QString& name) {
  for (auto& p : items_)
    if (p->Name().compare(name, Qt::CaseInsensitive) == 0) return p.get();
  return nullptr;
}

OraParameter& OraParameters::Item(int index) {
  if (index < 0 || index >= Count()) notFound(QString::number(index));
  return *items_[static_cast<size_t>(index)];
}

OraParameter& OraParameters::Item(const QString& name) {
  OraParameter* p = Find(name);
  if (!p) notFound(name);
  return *p;
}

// ---- database ---------------------------------------------------------------

OraDatabase::~OraDatabase() {
  // Closing rolls back what was not committed.
  try {
    if (conn_.State() != ado::adStateClosed) conn_.Close();
  } catch (...) {
    // Nothing to report to at this point.
  }
}

void OraDatabase::raise(const ado::AdoError& e) {
  lastErr_ = e.NativeError();
  lastErrText_ = e.Description();
  throw OraException(e.NativeError() ? 440 : e.Number(), e.Description(), e.NativeError());
}

bool OraDatabase::busy() const {
  auto stmt = running_.lock();
  return stmt && conn_.state()->executing;
}

void OraDatabase::requireIdle() const {
  if (busy()) throw OraException(4126, QStringLiteral("A non-blocking operation is in progress on this database."));
}

namespace {
// An anonymous block binds each name once, at its first appearance; a SQL
// statement binds every marker.
bool isBlock(const QString& sql) {
  qsizetype i = 0;
  const qsizetype n = sql.size();
  for (;;) {
    while (i < n && sql.at(i).isSpace()) ++i;
    if (sql.mid(i, 2) == QLatin1String("--")) {
      while (i < n && sql.at(i) != '\n') ++i;
    } else if (sql.mid(i, 2) == QLatin1String("/*")) {
      const qsizetype end = sql.indexOf(QLatin1String("*/"), i + 2);
      i = end < 0 ? n : end + 2;
    } else {
      break;
    }
  }
  qsizetype j = i;
  while (j < n && sql.at(j).isLetter()) ++j;
  const QString word = sql.mid(i, j - i).toUpper();
  return word == QLatin1String("BEGIN") || word == QLatin1String("DECLARE");
}
}  // namespace

std::vector<server::Param> OraDatabase::bindsFor(const QString& sql, std::vector<OraParameter*>& order) {
  std::vector<server::Param> binds;
  order.clear();
  std::vector<QString> markers = BindMarkers(sql);
  if (isBlock(sql)) {
    std::vector<QString> unique;
    for (const QString& m : markers) {
      bool seen = false;
      for (const QString& u : unique) seen = seen || u.compare(m, Qt::CaseInsensitive) == 0;
      if (!seen) unique.push_back(m);
    }
    markers = unique;
  }
  for (const QString& marker : markers) {
    OraParameter* p = params_.Find(marker);
    if (!p) raise(ado::AdoError(ado::adErrErrorsInCommand, QStringLiteral("ORA-01008: not all variables bound"), 1008));
    server::Param b;
    b.name = marker.toStdString();
    b.type = oraTypeOfServerType(p->serverType_);
    b.direction = p->direction_ == ORAPARM_OUTPUT ? server::ParamDirection::Out
                  : p->direction_ == ORAPARM_BOTH ? server::ParamDirection::InOut
                                                  : server::ParamDirection::In;
    if (p->direction_ != ORAPARM_OUTPUT) b.value = ado::detail::fromVariant(p->value_, b.type);
    b.size = 32767;
    binds.push_back(std::move(b));
    order.push_back(p);
  }
  return binds;
}

void OraDatabase::writeBack(const std::vector<server::Param>& binds, const std::vector<OraParameter*>& order) {
  for (size_t i = 0; i < binds.size() && i < order.size(); ++i) {
    OraParameter* p = order[i];
    if (p->direction_ == ORAPARM_INPUT) continue;
    const server::Value& v = binds[i].value;
    p->value_ = ado::detail::toVariant(v, false);
    if (p->serverType_ == ORATYPE_CLOB)
      p->clob_ = std::make_shared<OraClob>(v.isNull() ? std::nullopt : std::optional<QString>(QString::fromStdString(v.raw())));
    if (p->serverType_ == ORATYPE_BLOB)
      p->blob_ = std::make_shared<OraBlob>(v.isNull() ? std::nullopt : std::optional<QByteArray>(QByteArray::fromStdString(v.raw())));
    p->dynaset_.reset();
    if (binds[i].cursor) {
      auto st = std::make_unique<ado::detail::RecordsetState>();
      st->cursorType = ado::adOpenForwardOnly;
      st->lockType = ado::adLockReadOnly;
      st->conn = conn_.state();
      st->attach(server::sharedCursor(binds[i].cursor));
      // the parameter's dynaset points at its database without owning it
      p->dynaset_ = std::make_shared<OraDynaset>(std::shared_ptr<OraDatabase>(std::shared_ptr<OraDatabase>(), this),
                                                 ado::Recordset(std::move(st)));
      p->database_ = weak_from_this();
    }
  }
}

std::shared_ptr<OraDynaset> OraDatabase::CreateDynaset(const QString& sql, long options) {
  requireIdle();
  std::vector<OraParameter*> order;
  std::vector<server::Param> binds = bindsFor(sql, order);
  auto st = std::make_unique<ado::detail::RecordsetState>();
  st->cursorType = ado::adOpenKeyset;
  st->lockType = (options & ORADYN_READONLY) ? ado::adLockReadOnly : ado::adLockOptimistic;
  try {
    auto state = conn_.state();
    auto cursor = state->run(sql, binds, false);
    st->conn = state;
    st->attach(std::move(cursor));
  } catch (const ado::AdoError& e) {
    raise(e);
  }
  writeBack(binds, order);
  LastServerErrReset();
  return std::make_shared<OraDynaset>(shared_from_this(), ado::Recordset(std::move(st)));
}

long OraDatabase::ExecuteSQL(const QString& sql) {
  requireIdle();
  std::vector<OraParameter*> order;
  std::vector<server::Param> binds = bindsFor(sql, order);
  long rows = 0;
  try {
    auto cursor = conn_.state()->run(sql, binds, false);
    rows = static_cast<long>(cursor->rowsAffected());
    cursor->close();
  } catch (const ado::AdoError& e) {
    raise(e);
  } catch (const server::OraError& e) {
    raise(ado::AdoError(ado::detail::serverError(e)));
  }
  writeBack(binds, order);
  LastServerErrReset();
  return rows < 0 ? 0 : rows;
}

std::shared_ptr<OraSqlStmt> OraDatabase::CreateSql(const QString& sql, long options) {
  requireIdle();
  auto stmt = std::make_shared<OraSqlStmt>(shared_from_this(), sql);
  if (options & ORASQL_NONBLK) {
    stmt->start();
  } else {
    stmt->start();
    while (stmt->NonBlockingState() == ORASQL_STILL_EXECUTING) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return stmt;
}

void OraDatabase::BeginTrans() {
  requireIdle();
  try {
    conn_.BeginTrans();
  } catch (const ado::AdoError& e) {
    raise(e);
  }
}

void OraDatabase::CommitTrans() {
  requireIdle();
  try {
    conn_.CommitTrans();
  } catch (const ado::AdoError& e) {
    raise(e);
  }
}

void OraDatabase::Rollback() {
  requireIdle();
  try {
    conn_.RollbackTrans();
  } catch (const ado::AdoError& e) {
    raise(e);
  }
}

void OraDatabase::Close() {
  if (auto stmt = running_.lock()) stmt->Cancel();
  try {
    if (conn_.State() != ado::adStateClosed) conn_.Close();
  } catch (const ado::AdoError& e) {
    raise(e);
  }
}

}  // namespace tarvik::oo4o
