#pragma once
// What DBMS_AQADM and DBMS_AQ share: queue names as the packages read
// them, the queue's dictionary row, agents and the callers' rights.

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "server/api.h"
#include "server/engine/sqlite_util.h"

struct sqlite3;

namespace tarvik::server {
class ServerSession;
}

namespace tarvik::server::plsql {
struct Variable;
}

namespace tarvik::server::packages {

class CallArgs;
struct CallArg;

namespace aq {

// Oracle keeps AQ names 6 characters shorter than other identifiers.
constexpr size_t kMaxAqName = 24;

struct QName {
  std::string owner, name;
  std::string text() const { return owner + "." + name; }
};

[[noreturn]] void invalidName();
// One part of a name: "quoted" as written, plain upper-cased.
std::string namePart(const std::string& p, const std::string& whole);
// [owner.]name of a queue or queue table; the owner defaults to the
// caller. `what` names the argument in ORA-24019.
QName parseName(ServerSession& s, const Value& v, const char* what);

// The caller executes `package` (a grant, a role or EXECUTE ANY
// PROCEDURE); PLS-00201 otherwise.
void requireExecute(ServerSession& s, const char* package);

bool found(sqlite3* db, const std::string& sql, const std::vector<std::string>& binds);

struct QueueRow {
  std::string queueTable, type;
  bool enqueue = false, dequeue = false;
  std::string retention;
};
std::optional<QueueRow> findQueue(sqlite3* db, const QName& q);
QueueRow queueOrFail(sqlite3* db, const QName& q);

// The queue table's payload ("RAW" or OBJECT with its type) and consumers.
struct QueueTableRow {
  std::string type;
  std::optional<std::string> objectType;  // OWNER.NAME
  bool multiple = false;
  std::string sortOrder;
};
QueueTableRow queueTableOf(sqlite3* db, const std::string& owner, const std::string& table);

// AQ$<table>, the view of a queue table's messages, made for its first
// message (a known deviation: Oracle makes it with the queue table).
void ensureQueueView(ServerSession& s, const std::string& owner, const std::string& table, const QueueTableRow& t);
void dropQueueView(ServerSession& s, const std::string& owner, const std::string& table);

// The NAME, ADDRESS and PROTOCOL of a sys.aq$_agent argument.
struct Agent {
  std::optional<std::string> name, address;
  std::optional<int64_t> protocol;
};
Agent agentOf(const CallArg* arg);
Agent agentOf(const plsql::Variable& v);

// A field of a record argument (DBMS_AQ's options and properties); null
// when the argument is absent or no record.
const Value* recordField(const CallArg* arg, const char* field);
// A whole-number field; `fallback` when NULL or absent.
int64_t numberField(const CallArg* arg, const char* field, int64_t fallback);
std::optional<std::string> textField(const CallArg* arg, const char* field);

// The queue of a DBMS_AQ call (ENQUEUE or DEQUEUE, `action`): its
// arguments named as the call's, the package executed, the queue there and
// the caller's right to `action` on it.
struct CallQueue {
  QName name;
  QueueRow row;
  QueueTableRow table;
};
CallQueue callQueue(ServerSession& s, const CallArgs& a, const std::string& action);

// The caller may `action` (ENQUEUE or DEQUEUE) on the queue: its owner, a
// grant on it, or the ANY QUEUE privilege; ORA-01031 otherwise.
void requireQueueRight(ServerSession& s, const QName& q, const std::string& action);

// A write that is done at once, whatever the session's transaction: on the
// session's own connection while it writes (the instance's would wait on
// it), else on the instance's connection, under its lock and in a
// transaction of its own that commit() ends.
class ImmediateWrite {
 public:
  explicit ImmediateWrite(ServerSession& s);
  sqlite3* db() const { return db_; }
  void commit() {
    if (txn_) txn_->commit();
  }

 private:
  std::unique_lock<std::mutex> lock_;
  sqlite3* db_ = nullptr;
  std::optional<WriteTxn> txn_;
};

}  // namespace aq
}  // namespace tarvik::server::packages
