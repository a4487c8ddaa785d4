#include "platform/ado/connection.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QSysInfo>
#include <QThread>

#include <sqlite3.h>

#include <exception>
#include <map>
#include <thread>

#include "platform/ado/recordset.h"
#include "platform/ado/state.h"
#include "platform/win/files.h"
#include "platform/win/registry.h"
#include "server/logon_warning.h"

namespace tarvik::ado {

namespace detail {

ConnectionState::~ConnectionState() {
  try {
    close();
  } catch (...) {
    // A handle going away cannot report; Close() reports.
  }
}

void ConnectionState::requireOpen() const {
  if (!isOpen()) throw AdoError(adErrObjectClosed, QStringLiteral("Operation is not allowed when the object is closed."));
}

void ConnectionState::fail(const Error& e) {
  errors.Clear();
  errors.Append(e);
  throw AdoError(e);
}

void ConnectionState::close() {
  if (session) {
    std::unique_ptr<server::Session> s = std::move(session);
    s->close();
  }
  if (jet) {
    sqlite3_close_v2(jet);
    jet = nullptr;
  }
  kind = ProviderKind::None;
  inTransaction = false;
}

std::unique_ptr<server::Cursor> ConnectionState::run(const QString& sql, std::vector<server::Param>& params, bool pump) {
  requireOpen();
  if (executing.exchange(true))
    throw AdoError(-2146824577, QStringLiteral("Operation cannot be performed while executing asynchronously."));
  struct Reset {
    std::atomic<bool>& f;
    ~Reset() { f = false; }
  } reset{executing};

  auto work = [&]() -> std::unique_ptr<server::Cursor> {
    if (kind == ProviderKind::Jet) return runJet(jet, sql, params);
    return session->execute(sql.toStdString(), params);
  };
  std::unique_ptr<server::Cursor> result;
  std::exception_ptr failure;
  try {
    if (pump && QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread()) {
      QEventLoop loop;
      std::atomic<bool> done{false};
      std::thread worker([&] {
        try {
          result = work();
        } catch (...) {
          failure = std::current_exception();
        }
        done = true;
        QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection);
      });
      // at least one turn of the loop, so events flow even when the work was quicker
      do loop.exec();
      while (!done);
      worker.join();
    } else {
      result = work();
    }
    if (failure) std::rethrow_exception(failure);
  } catch (const server::OraError& e) {
    fail(serverError(e));
  } catch (const AdoError& e) {
    fail(e.error());
  } catch (const std::exception& e) {
    fail(Error(adErrProviderFailed, QString::fromUtf8(e.what())));
  }
  return result;
}

}  // namespace detail

namespace {

// Connection string keys, case-insensitive; values may be quoted with " or '.
std::map<QString, QString> parseConnectionString(const QString& text) {
  std::map<QString, QString> out;
  qsizetype i = 0;
  const qsizetype n = text.size();
  while (i < n) {
    const qsizetype eq = text.indexOf('=', i);
    if (eq < 0) break;
    const QString key = text.mid(i, eq - i).trimmed().toLower();
    i = eq + 1;
    while (i < n && text.at(i).isSpace()) ++i;
    QString value;
    if (i < n && (text.at(i) == '"' || text.at(i) == '\'')) {
      const QChar q = text.at(i++);
      while (i < n) {
        if (text.at(i) == q) {
          if (i + 1 < n && text.at(i + 1) == q) {
            value += q;
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        value += text.at(i++);
      }
      const qsizetype semi = text.indexOf(';', i);
      i = semi < 0 ? n : semi + 1;
    } else {
      const qsizetype semi = text.indexOf(';', i);
      value = text.mid(i, (semi < 0 ? n : semi) - i).trimmed();
      i = semi < 0 ? n : semi + 1;
    }
    if (!key.isEmpty()) out[key] = value;
  }
  return out;
}

QString lookup(const std::map<QString, QString>& m, std::initializer_list<const char*> keys) {
  for (const char* k : keys) {
    auto it = m.find(QString::fromLatin1(k));
    if (it != m.end()) return it->second;
  }
  return QString();
}

}  // namespace

Connection::Connection() : d_(std::make_shared<detail::ConnectionState>()) {}
Connection::~Connection() = default;

QString Connection::ConnectionString() const { return d_->connectionString; }
void Connection::setConnectionString(const QString& text) { d_->connectionString = text; }
int Connection::ConnectionTimeout() const { return d_->connectionTimeout; }
void Connection::setConnectionTimeout(int seconds) { d_->connectionTimeout = seconds; }
int Connection::CommandTimeout() const { return d_->commandTimeout; }
void Connection::setCommandTimeout(int seconds) { d_->commandTimeout = seconds; }
CursorLocationEnum Connection::CursorLocation() const { return d_->cursorLocation; }
void Connection::setCursorLocation(CursorLocationEnum location) { d_->cursorLocation = location; }
ObjectStateEnum Connection::State() const {
  if (!d_->isOpen()) return adStateClosed;
  return d_->executing ? static_cast<ObjectStateEnum>(adStateOpen | adStateExecuting) : adStateOpen;
}
QString Connection::Provider() const { return d_->provider; }
ErrorCollection& Connection::Errors() { return d_->errors; }
const ErrorCollection& Connection::Errors() const { return d_->errors; }
server::Session* Connection::ServerSession() const { return d_->session.get(); }

void Connection::Open(const QString& connectionString, const QString& userId, const QString& password) {
  if (d_->isOpen())
    throw AdoError(adErrObjectOpen, QStringLiteral("Operation is not allowed when the object is open."));
  if (!connectionString.isEmpty()) d_->connectionString = connectionString;
  const auto keys = parseConnectionString(d_->connectionString);
  const QString provider = lookup(keys, {"provider"});
  const QString dataSource = lookup(keys, {"data source", "server"});
  const QString user = userId.isEmpty() ? lookup(keys, {"user id", "uid", "user"}) : userId;
  const QString pass = password.isEmpty() && userId.isEmpty() ? lookup(keys, {"password", "pwd"}) : password;

  const QString p = provider.trimmed().toLower();
  if (p.startsWith(QLatin1String("oraoledb.oracle")) || p.startsWith(QLatin1String("msdaora"))) {
    const std::string home = win::Registry::OracleHome().toStdString();
    if (server::oracleHome() != home) server::setOracleHome(home);
    server::ClientInfo info;
    // A program other than the tool (exp, imp) names itself for V$SESSION.
    if (QCoreApplication::instance()) {
      const QString program = QCoreApplication::instance()->property("clientProgram").toString();
      if (!program.isEmpty()) info.program = program.toStdString();
    }
    info.osUser = qEnvironmentVariable("USER").toStdString();
    info.machine = QSysInfo::machineHostName().toStdString();
    info.terminal = "pts";
    try {
      d_->session = server::logon(dataSource.trimmed().toStdString(), user.toStdString(), pass.toStdString(), info);
    } catch (const server::OraError& e) {
      d_->fail(detail::serverError(e));
    } catch (const std::exception& e) {
      d_->fail(Error(adErrProviderFailed, QString::fromUtf8(e.what())));
    }
    d_->kind = detail::ProviderKind::Oracle;
  } else if (p.startsWith(QLatin1String("microsoft.jet.oledb"))) {
    // The store's database password is accepted and not checked: SQLite has none.
    const QString path = win::NativePath(dataSource);
    if (!QFileInfo(path).isFile())
      d_->fail(Error(adErrProviderFailed, QStringLiteral("Could not find file '%1'.").arg(dataSource), -534971980,
                     QStringLiteral("Microsoft JET Database Engine")));
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
      const QString msg = QString::fromUtf8(db ? sqlite3_errmsg(db) : "out of memory");
      sqlite3_close_v2(db);
      d_->fail(Error(adErrProviderFailed, msg));
    }
    sqlite3_busy_timeout(db, std::max(1, d_->connectionTimeout) * 1000);
    d_->jet = db;
    d_->kind = detail::ProviderKind::Jet;
  } else {
    d_->fail(Error(-2146824582, QStringLiteral("Provider cannot be found. It may not be properly installed.")));
  }
  d_->provider = provider;
  d_->errors.Clear();
  // A logon that succeeds with a warning (ORA-28002) leaves it in Errors.
  if (d_->session)
    if (auto warning = server::logonWarning(*d_->session)) d_->errors.Append(detail::serverError(*warning));
}

void Connection::Close() {
  d_->requireOpen();
  try {
    d_->close();
  } catch (const server::OraError& e) {
    d_->fail(detail::serverError(e));
  }
}

Recordset Connection::Execute(const QString& commandText, long* recordsAffected, long options) {
  std::vector<server::Param> none;
  const bool pump = options != adOptionUnspecified && options != adCmdUnspecified && (options & adAsyncExecute);
  auto cursor = d_->run(commandText, none, pump);
  auto st = std::make_unique<detail::RecordsetState>();
  st->conn = d_;
  st->jet = d_->kind == detail::ProviderKind::Jet;
  st->attach(std::move(cursor));
  if (recordsAffected) *recordsAffected = st->recordsAffected;
  return Recordset(std::move(st));
}

long Connection::BeginTrans() {
  d_->requireOpen();
  if (d_->inTransaction) d_->fail(Error(adErrProviderFailed, QStringLiteral("Only one transaction can be active on this session.")));
  if (d_->kind == detail::ProviderKind::Jet) {
    std::vector<server::Param> none;
    d_->run(QStringLiteral("BEGIN"), none, false);
  } else {
    d_->session->setAutoCommit(false);
  }
  d_->inTransaction = true;
  return 1;
}

void Connection::CommitTrans() { endTransaction(true); }

void Connection::RollbackTrans() { endTransaction(false); }

// Ends the transaction BeginTrans began; the session commits on its own again.
void Connection::endTransaction(bool commit) {
  d_->requireOpen();
  if (!d_->inTransaction) d_->fail(Error(adErrProviderFailed, QStringLiteral("No transaction is active.")));
  try {
    if (d_->kind == detail::ProviderKind::Jet) {
      std::vector<server::Param> none;
      d_->run(commit ? QStringLiteral("COMMIT") : QStringLiteral("ROLLBACK"), none, false);
    } else {
      if (commit)
        d_->session->commit();
      else
        d_->session->rollback();
      d_->session->setAutoCommit(true);
    }
  } catch (const server::OraError& e) {
    d_->fail(detail::serverError(e));
  }
  d_->inTransaction = false;
}

void Connection::Cancel() {
  if (d_->session) d_->session->cancel();
  else if (d_->jet) sqlite3_interrupt(d_->jet);
}

}  // namespace tarvik::ado
