#include "worksheets/frm_sql_window_oo4o.h"

#include <QCoreApplication>

#include "core/globals.h"
#include "core/large_values.h"
#include "core/messages.h"
#include "core/queries.h"
#include "core/runtime_error.h"
#include "editors/framework/editor_request.h"
#include "platform/oo4o/oo4o.h"
#include "platform/ui/flexgrid.h"
#include "worksheets/statement_text.h"

namespace tarvik::worksheets {

namespace {

constexpr long kLoggedOff = 1012;
constexpr long kKilled = 28;

}  // namespace

OO4OColumnRule OO4OColumnRuleFor(int code) {
  using R = OO4OColumnRule;
  switch (code) {
    case 1: case 96:
      return {ui::flexDTString, false, true, R::Value, ""};
    case 5: case 9: case 97:
      return {ui::flexDTString, false, true, R::CodeText, ""};
    case 2: case 23:
      return {ui::flexDTDouble, false, false, R::Value, ""};
    case 3: case 7: case 21: case 22: case 25: case 26: case 27: case 28: case 29: case 100:
      return {ui::flexDTDouble, false, false, R::CodeText, ""};
    case 12: case 187:
      return {ui::flexDTDate, false, false, R::Value, ""};
    case 188: case 232:
      return {ui::flexDTDate, false, false, R::CodeText, ""};
    case 8: return {ui::flexDTString, true, false, R::Placeholder, "{Long}"};
    case 24: return {ui::flexDTString, true, false, R::Placeholder, "{LongRaw}"};
    case 112: return {ui::flexDTString, true, false, R::Placeholder, "{CLOB}"};
    case 113: return {ui::flexDTString, true, false, R::Placeholder, "{BLOB}"};
    case 114: return {ui::flexDTString, true, false, R::Placeholder, "{BFILE}"};
    case 248: return {ui::flexDTString, true, false, R::Placeholder, "{Table}"};
    case 108: return {ui::flexDTString, true, false, R::Placeholder, "{Object}"};
    default:
      return {ui::flexDTString, false, true, R::CodeText, ""};
  }
}

frmSQLWindowOO4O::frmSQLWindowOO4O(QWidget* parent) : WorksheetWindow(QStringLiteral("SQL Window (OO4O)"), parent) {
  connect(fg(), &ui::FlexGrid::DblClick, this, &frmSQLWindowOO4O::fg_DblClick);
}

frmSQLWindowOO4O::~frmSQLWindowOO4O() { shutDown(); }

// ---------------------------------------------------------------- session

std::shared_ptr<oo4o::OraDatabase> frmSQLWindowOO4O::openDatabase() {
  return session_->OpenDatabase(core::CurrentDataSource, core::CurrentUser + QChar('/') + core::CurrentPassword,
                                oo4o::ORADB_DEFAULT);
}

// The session is kept only once it is open, named and in its transaction;
// a failed opening is tried again from the start by the next execution.
void frmSQLWindowOO4O::openSession() {
  if (!session_) session_ = oo4o::CreateObject(QStringLiteral("OracleInProcServer.XOraSession"));
  std::shared_ptr<oo4o::OraDatabase> opened = openDatabase();
  core::SetModuleOO4O(opened.get(), QStringLiteral("Tarvik"), QStringLiteral("SQL Window (oo4o)"));
  opened->BeginTrans();
  database_ = opened;
}

// Another call left the session logged off: a new one takes its place
// before the statement runs.
void frmSQLWindowOO4O::resumeSession() {
  if (database_->LastServerErr() == kLoggedOff) reopenLostSession(kLoggedOff, true);
}

// A new database on the same session object, in a transaction of its own.
// The work left uncommitted in the lost one is gone; the user is told so.
void frmSQLWindowOO4O::reopenLostSession(long serverError, bool name) {
  const QString lost = database_->LastServerErrText();
  releaseResult();
  std::shared_ptr<oo4o::OraDatabase> opened = openDatabase();
  if (name) core::SetModuleOO4O(opened.get(), QStringLiteral("Tarvik"), QStringLiteral("SQL Window (oo4o)"));
  opened->BeginTrans();
  database_ = opened;
  setButtonEnabled(QStringLiteral("commit"), false);
  setButtonEnabled(QStringLiteral("rollback"), false);
  const QString reason = lost.isEmpty() ? QStringLiteral("ORA-%1").arg(serverError, 5, 10, QChar('0')) : lost;
  core::ShowNoticeBox(reason + QStringLiteral("\r\n\r\nThe session was lost and has been opened again; "
                                              "the work it had not committed was rolled back."));
}

void frmSQLWindowOO4O::endTransaction(bool commit) {
  if (commit) {
    database_->CommitTrans();
  } else {
    database_->Rollback();
  }
  database_->BeginTrans();
}

void frmSQLWindowOO4O::setSqlTrace(bool on) {
  database_->ExecuteSQL(SqlTraceStatement(on));
}

// What the window has not committed is rolled back, as the ADO worksheet
// does; nothing here may keep the window open.
void frmSQLWindowOO4O::closeSession() noexcept {
  releaseResult();
  if (database_) {
    try {
      database_->Rollback();
    } catch (const std::exception&) {
      // A lost session has nothing left to roll back.
    }
    try {
      database_->Close();
    } catch (const std::exception&) {
      // As above.
    }
  }
  database_.reset();
  session_.reset();
}

// ---------------------------------------------------------------- result

QString frmSQLWindowOO4O::statementToRun(const QString& text) const { return StatementToRun(text); }

// Every statement runs as a dynaset. A session the server killed or logged
// off is opened again and the statement runs once more on it.
int frmSQLWindowOO4O::openResult(const QString& sql) {
  try {
    dynaset_ = database_->CreateDynaset(sql, oo4o::ORADYN_DEFAULT);
  } catch (const oo4o::OraException&) {
    QCoreApplication::processEvents();
    const long error = database_->LastServerErr();
    if (error != kLoggedOff && error != kKilled) throw;
    reopenLostSession(error, false);
    dynaset_ = database_->CreateDynaset(sql, oo4o::ORADYN_DEFAULT);
  }
  const int n = dynaset_->FieldCount();
  rules_.clear();
  for (int k = 0; k < n; ++k) rules_.push_back(OO4OColumnRuleFor(dynaset_->Fields(k).OraIDataType()));
  fetchMoved_ = false;
  posted_.clear();
  return n;
}

void frmSQLWindowOO4O::releaseResult() noexcept {
  if (!dynaset_) return;
  try {
    dynaset_->Close();
  } catch (const std::exception&) {
    // The result of a lost session goes anyway.
  }
  dynaset_.reset();
  rules_.clear();
}

ResultColumn frmSQLWindowOO4O::resultColumn(int field) {
  oo4o::OraField& f = dynaset_->Fields(field);
  const OO4OColumnRule& rule = rules_.at(static_cast<size_t>(field));
  ResultColumn column;
  column.name = f.Name();
  column.dataType = rule.dataType;
  column.cellButton = rule.button || (rule.buttonIfLong && f.OraMaxSize() > 100);
  return column;
}

// The cell button and the post move the dynaset; the fetch goes on from
// where it stopped. Rows the window added and posted are already in the
// grid and are passed over.
void frmSQLWindowOO4O::keepFetchPosition() {
  if (fetchMoved_ || !dynaset_) return;
  fetchAtEnd_ = dynaset_->Eof();
  if (!fetchAtEnd_) fetchNext_ = dynaset_->Bookmark();
  fetchMoved_ = true;
}

void frmSQLWindowOO4O::restoreFetchPosition() {
  if (fetchMoved_) {
    fetchMoved_ = false;
    if (!fetchAtEnd_) {
      dynaset_->setBookmark(fetchNext_);
    } else {
      dynaset_->MoveLast();
      if (!dynaset_->Eof()) dynaset_->MoveNext();
    }
  }
  while (!posted_.empty() && !dynaset_->Eof() && posted_.count(dynaset_->Bookmark().toString())) dynaset_->MoveNext();
}

bool frmSQLWindowOO4O::resultAtEnd() {
  if (!dynaset_) return true;
  restoreFetchPosition();
  return dynaset_->Eof();
}

// Fields by position, so two columns of one name keep their own values.
// Large values stay on the server: their cells hold the placeholder.
void frmSQLWindowOO4O::readRecord(QString& bookmark, QStringList& cells) {
  restoreFetchPosition();
  ado::Recordset& rs = dynaset_->recordset();
  bookmark = dynaset_->Bookmark().toString();
  const int n = dynaset_->FieldCount();
  cells.resize(n);
  for (int k = 0; k < n; ++k) {
    const OO4OColumnRule& rule = rules_[static_cast<size_t>(k)];
    if (rule.cell == OO4OColumnRule::Placeholder) {
      cells[k] = QString::fromLatin1(rule.placeholder);
      continue;
    }
    ado::Field& field = rs.Fields(k);
    if (field.IsNull()) {
      cells[k].clear();
    } else if (rule.cell == OO4OColumnRule::CodeText) {
      cells[k] = QStringLiteral("OraIDataType : ") + QString::number(dynaset_->Fields(k).OraIDataType());
    } else {
      cells[k] = field.Text();
    }
  }
  dynaset_->MoveNext();
}

bool frmSQLWindowOO4O::editableAfterFetch(bool) const { return dynaset_ && dynaset_->Updatable(); }

// The description once, in the status panel and in the error box; the
// dynaset of a failed page stays open.
void frmSQLWindowOO4O::reportFailure(const std::exception& error) {
  const QString description = core::ErrorDescription(error);
  setStatus(description);
  core::ShowErrorBox(description);
}

}  // namespace tarvik::worksheets
