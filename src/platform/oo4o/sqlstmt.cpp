// Non-blocking statements: the statement runs on a worker thread on the
// database's session; the window's thread polls NonBlockingState between
// its own events and may cancel.
#include <atomic>
#include <thread>

#include "platform/ado/state.h"
#include "platform/oo4o/oo4o.h"

namespace tarvik::oo4o {

struct OraSqlStmt::Run {
  std::thread worker;
  std::atomic<bool> done{false};
  std::vector<server::Param> binds;
  std::vector<OraParameter*> order;
  int64_t rows = 0;
  std::exception_ptr failure;
};

OraSqlStmt::OraSqlStmt(std::shared_ptr<OraDatabase> db, QString sql) : db_(std::move(db)), sql_(std::move(sql)) {}

OraSqlStmt::~OraSqlStmt() {
  if (run_ && run_->worker.joinable()) {
    if (!run_->done) {
      if (auto* s = db_->conn_.ServerSession()) s->cancel();
    }
    run_->worker.join();
    db_->conn_.state()->executing = false;
  }
}

void OraSqlStmt::start() {
  auto state = db_->conn_.state();
  state->requireOpen();
  auto run = std::make_shared<Run>();
  run->binds = db_->bindsFor(sql_, run->order);
  if (state->executing.exchange(true))
    throw OraException(4126, QStringLiteral("A non-blocking operation is in progress on this database."));
  run_ = run;
  db_->running_ = shared_from_this();
  finished_ = false;
  server::Session* session = state->session.get();
  const std::string sql = sql_.toStdString();
  run->worker = std::thread([run, session, sql] {
    try {
      auto cursor = session->execute(sql, run->binds);
      run->rows = cursor->rowsAffected();
      cursor->close();
    } catch (...) {
      run->failure = std::current_exception();
    }
    run->done = true;
  });
}

void OraSqlStmt::finish() {
  if (finished_ || !run_) return;
  run_->worker.join();
  finished_ = true;
  db_->conn_.state()->executing = false;
  db_->running_.reset();
  rows_ = run_->rows < 0 ? 0 : static_cast<long>(run_->rows);
  if (run_->failure) {
    try {
      std::rethrow_exception(run_->failure);
    } catch (const server::OraError& e) {
      db_->raise(ado::AdoError(ado::detail::serverError(e)));
    } catch (const std::exception& e) {
      db_->raise(ado::AdoError(ado::adErrProviderFailed, QString::fromUtf8(e.what())));
    }
  }
  db_->writeBack(run_->binds, run_->order);
  db_->LastServerErrReset();
}

long OraSqlStmt::NonBlockingState() {
  if (!run_ || finished_) return ORASQL_SUCCESS;
  if (!run_->done) return ORASQL_STILL_EXECUTING;
  finish();
  return ORASQL_SUCCESS;
}

void OraSqlStmt::Cancel() {
  if (!run_ || finished_) return;
  if (!run_->done) {
    if (auto* s = db_->conn_.ServerSession()) s->cancel();
  }
  try {
    finish();
  } catch (const OraException&) {
    // The cancelled statement's ORA-01013 stays in LastServerErr.
  }
}

}  // namespace tarvik::oo4o
