#include "core/jetstore.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include "core/runtime_error.h"
#include "platform/ado/connection.h"
#include "platform/ado/state.h"

namespace tarvik::core {

namespace {

// Times of the store rows: local time with microseconds, strictly rising
// within the process so that logons made in quick succession keep their order.
QString storeNow() {
  static qint64 last = 0;
  qint64 now = QDateTime::currentMSecsSinceEpoch() * 1000;
  if (now <= last) now = last + 1;
  last = now;
  const QDateTime time = QDateTime::fromMSecsSinceEpoch(now / 1000);
  return time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")) +
         QStringLiteral("%1").arg(now % 1000, 3, 10, QChar('0'));
}

void nowFunction(sqlite3_context* context, int, sqlite3_value**) {
  const QByteArray text = storeNow().toUtf8();
  sqlite3_result_text(context, text.constData(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

void ucaseFunction(sqlite3_context* context, int, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
    sqlite3_result_null(context);
    return;
  }
  const char* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
  const QByteArray upper = QString::fromUtf8(text ? text : "").toUpper().toUtf8();
  sqlite3_result_text(context, upper.constData(), static_cast<int>(upper.size()), SQLITE_TRANSIENT);
}

const char* const kSchema = R"sql(
CREATE TABLE Logon (
  UserName      TEXT,
  Password      TEXT,
  DataSource    TEXT,
  ConnectAs     TEXT,
  LastConnected TEXT
);
CREATE TRIGGER Logon_Stamp AFTER INSERT ON Logon WHEN NEW.LastConnected IS NULL
BEGIN UPDATE Logon SET LastConnected = now() WHERE rowid = NEW.rowid; END;
CREATE TABLE [Open] (
  OpenFile TEXT,
  OpenType INTEGER,
  OpenDate TEXT
);
CREATE TRIGGER Open_Stamp AFTER INSERT ON [Open] WHEN NEW.OpenDate IS NULL
BEGIN UPDATE [Open] SET OpenDate = now() WHERE rowid = NEW.rowid; END;
CREATE TABLE Item (
  ItemGroup TEXT,
  ItemName  TEXT,
  ItemChild TEXT,
  ItemValue TEXT
);
CREATE TABLE Breakpoint (
  SID        INTEGER,
  Breakpoint INTEGER,
  Namespace  INTEGER,
  Name       TEXT,
  Owner      TEXT,
  DBLink     TEXT,
  Line       INTEGER
);
)sql";

void registerOn(sqlite3* db) {
  sqlite3_create_function(db, "now", 0, SQLITE_UTF8, nullptr, nowFunction, nullptr, nullptr);
  sqlite3_create_function(db, "ucase", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, ucaseFunction, nullptr, nullptr);
}

}  // namespace

void EnsureLocalStoreFile(const QString& path) {
  if (QFileInfo::exists(path)) return;
  // Created under a temporary name and renamed, so a half-made file never
  // stands in the program folder.
  const QString temporary = path + QStringLiteral(".new");
  QFile::remove(temporary);
  sqlite3* db = nullptr;
  const QByteArray name = temporary.toUtf8();
  // owner-only, and so are the journals SQLite makes beside it
  if (int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600); fd >= 0) ::close(fd);
  if (sqlite3_open_v2(name.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
    const QString message = QString::fromUtf8(db ? sqlite3_errmsg(db) : "out of memory");
    sqlite3_close_v2(db);
    throw RuntimeError(ErrFileNotFound, message);
  }
  registerOn(db);
  char* error = nullptr;
  if (sqlite3_exec(db, kSchema, nullptr, nullptr, &error) != SQLITE_OK) {
    const QString message = QString::fromUtf8(error ? error : "");
    sqlite3_free(error);
    sqlite3_close_v2(db);
    QFile::remove(temporary);
    throw RuntimeError(ErrFileNotFound, message);
  }
  sqlite3_close_v2(db);
  QFile::setPermissions(temporary, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  if (!QFile::rename(temporary, path)) {
    QFile::remove(temporary);
    if (!QFileInfo::exists(path)) throw RuntimeError(ErrFileNotFound, QStringLiteral("Could not create '%1'.").arg(path));
  }
}

void RegisterJetFunctions(ado::Connection& connection) {
  const auto state = connection.state();
  if (state && state->jet) registerOn(state->jet);
}

}  // namespace tarvik::core
