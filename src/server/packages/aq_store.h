#pragma once
// The messages of DBMS_AQ: what a transaction enqueues and dequeues waits
// in the session until COMMIT writes it into the message store (the
// dictionary's dd_aq_message and, for several consumers, dd_aq_recipient),
// and ROLLBACK forgets it. A message another session has dequeued but not
// committed is locked for it in the lock file (by the queue's object and
// the message's row), so others pass it by.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "server/api.h"
#include "server/session/server_session.h"

namespace tarvik::server {
class SharedLocks;
}

namespace tarvik::server::packages::aq {

struct Recipient {
  std::string name, address;
  std::optional<int64_t> protocol;
};

struct Message {
  std::string msgid;  // 16 bytes
  std::string owner, queueTable, queue;
  int64_t seq = 0;
  std::optional<std::string> corrid;
  int64_t priority = 1;
  int state = 0;  // 0 ready, 1 waiting, 2 processed, 3 expired
  int64_t delay = 0;
  std::optional<int64_t> expiration;
  std::string enqTime, enqUser;
  int64_t retryCount = 0;
  std::optional<std::string> exceptionQueue;  // OWNER.NAME as given
  Recipient sender;
  bool hasSender = false;
  Value payload;  // RAW bytes, or an object's SQL text
  std::vector<Recipient> recipients;
};

// A dequeue in REMOVE mode, written at COMMIT. At ROLLBACK its message
// counts a retry; past the queue's MAX_RETRIES it moves to its exception
// queue, EXPIRED.
struct Removal {
  std::string msgid, consumer;
  bool retain = false;
  std::string time, user;
  bool stored = true;  // a committed message, not one of the transaction's own
};

class AqWork : public SessionExtension {
 public:
  static AqWork& of(ServerSession& s);

  bool pending() const override { return !enqueued_.empty() || !removed_.empty(); }
  void apply(sqlite3* db) override;
  void ended(bool) override;
  void savepoint(int k) override { marks_[k] = {enqueued_.size(), removed_.size()}; }
  void rollbackTo(int k) override;

  void enqueue(Message m) { enqueued_.push_back(std::move(m)); }
  void remove(Removal r) { removed_.push_back(std::move(r)); }
  const std::vector<Message>& enqueued() const { return enqueued_; }
  bool removed(const std::string& msgid, const std::string& consumer) const;
  // Locks a committed message's row for this session: false when another
  // session holds it.
  bool claim(int64_t queueId, int64_t rowid);
  // The messages BROWSE or a dequeue has shown since FIRST_MESSAGE, per
  // queue and consumer (NEXT_MESSAGE goes on after them).
  std::set<std::string>& seen(const std::string& key) { return seen_[key]; }

 private:
  explicit AqWork(ServerSession& s);
  ServerSession& session_;
  SharedLocks& locks_;
  int sid_;
  bool claimed_ = false;
  std::vector<Message> enqueued_;
  std::vector<Removal> removed_;
  std::map<int, std::pair<size_t, size_t>> marks_;
  std::map<std::string, std::set<std::string>> seen_;
};

// VISIBILITY IMMEDIATE: the enqueue or the removal is committed at once,
// whatever the session's transaction does after.
void writeNow(ServerSession& s, const Message* m, const Removal* r, bool retry = false);

// The options' VISIBILITY: true for IMMEDIATE, false for ON_COMMIT.
bool immediate(int64_t visibility);

// The next sequence number of the store (committed and pending).
int64_t nextSeq(ServerSession& s);

// A committed message by its id; nullopt when it is gone.
std::optional<Message> storedMessage(sqlite3* db, const std::string& msgid);

}  // namespace tarvik::server::packages::aq
