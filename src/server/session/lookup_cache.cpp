#include "server/session/lookup_cache.h"

#include <algorithm>

#include "server/api.h"
#include "server/engine/sqlite_util.h"
#include "server/security/privileges.h"
#include "server/session/kept_store.h"

namespace tarvik::server {

bool LookupCache::usable(sqlite3* db, int mainTxnState) {
  if (state_ == State::Off || !keptUsable(Kept::Lookups)) return false;
  // checked in these lookups: main not written since (TEMP may be: the
  // statement's pending rows)
  const int txn = mainTxnState >= 0 ? mainTxnState : txnStateOfMain(db);
  if (txn == SQLITE_TXN_WRITE) {
    clear();
    state_ = State::Off;
    return false;
  }
  if (state_ == State::On) return true;
  unsigned version = 0;
  // read before the snapshot begins: the same header later means no commit
  // since, so the same version
  WalHeader before;
  const bool noted = txn == SQLITE_TXN_NONE && walHeaderNow(db, before.value);
  try {
    version = dataVersion(db, txn);  // also begins the lookups' snapshot
  } catch (const OraError&) {
    clear();
    read_.keepHeader(nullptr);
    state_ = State::Off;  // the lookups themselves report what is wrong
    return false;
  }
  if (!noted) learnWalIndex(db);
  if (!read_.fresh({version})) {
    // past the session's own growth the grants hold as the entries do
    if (pastOwnCommit(db, noted ? &before : nullptr)) security::carryPrivileges(db, read_.version().value, version);
    else clear();
  }
  own_ = {};
  read_.keep({version});
  read_.keepHeader(noted ? &before : nullptr);
  state_ = State::On;
  return true;
}

bool LookupCache::unchangedSinceRead(sqlite3* db) const {
  if (state_ == State::Off || sqlite3_txn_state(db, nullptr) != SQLITE_TXN_NONE) return false;
  return read_.freshWithoutRead([db](std::array<uint32_t, 24>& now) { return walHeaderNow(db, now); });
}

bool LookupCache::usableInStatement(sqlite3* db) {
  if (sqlite3_get_autocommit(db) || !keptUsable(Kept::Lookups)) return false;
  // asked several times a statement: checked in this transaction (its
  // snapshot holds the version), and nothing written since
  const uint64_t ended = transactionMoves(db);
  if (checkedInTransaction_ && ended == checkedEnded_ && ended != UINT64_MAX) {
    // main alone tells (TEMP holds the statement's rows, or a held
    // transaction's), and its snapshot still has the version checked
    if (txnStateOfMain(db) != SQLITE_TXN_WRITE) return true;
  }
  checkedInTransaction_ = false;
  const int txn = txnStateOfMain(db);
  if (txn == SQLITE_TXN_WRITE) return false;
  unsigned version = 0;
  try {
    version = dataVersion(db, txn);  // begins the statement's snapshot when it read nothing yet
  } catch (const OraError&) {
    return false;  // the statement's own reads report what is wrong
  }
  if (!read_.fresh({version})) {
    clear();
    read_.keep({version});
    // lookups that checked another version check again
    if (state_ == State::On) state_ = State::Unchecked;
  }
  checkedInTransaction_ = true;
  checkedEnded_ = ended;
  return true;
}

// The WAL index's header: two copies of 12 words; the third word counts
// the commits (one more at each, the same when the log starts over).
namespace {
constexpr size_t kHeaderWords = 12, kChangesWord = 2;
bool settled(const WalHeader& h) {
  return std::equal(h.value.begin(), h.value.begin() + kHeaderWords, h.value.begin() + kHeaderWords);
}
}  // namespace

void LookupCache::ownCommitBegins(sqlite3* db, const WalHeader& now) {
  own_ = {};
  if (state_ == State::Off || !keptUsable(Kept::Lookups) || !settled(now)) return;
  // the session's snapshot began at the file as the commit finds it (no
  // commit since the header noted before it), and the entries hold there
  WalHeader began;
  if (!snapshotHeader(db, began.value) || !(began == now)) return;
  try {
    if (!read_.fresh({dataVersion(db, txnStateOfMain(db))})) return;
  } catch (const OraError&) {
    return;
  }
  own_.begun = true;
  own_.from = read_.version();
  own_.changes = now.value[kChangesWord];
}

void LookupCache::ownCommitEnded(const WalHeader& after) {
  if (!own_.begun) return;
  own_.begun = false;
  // its own commit alone since: one commit more than it found (a log started
  // over since leaves the count; the file is then the same)
  if (!settled(after) || after.value[kChangesWord] != own_.changes + 1) return;
  own_.ended = true;
  own_.after = after;
}

bool LookupCache::pastOwnCommit(sqlite3* db, const WalHeader* before) const {
  if (!own_.ended || !before || !read_.fresh(own_.from) || !(*before == own_.after)) return false;
  // nothing committed between the header read before the snapshot and now
  WalHeader now;
  return walHeaderNow(db, now.value) && now == own_.after;
}

std::string LookupCache::key(const std::string& schema, const std::vector<std::string>& names) {
  std::string k = schema;
  for (const std::string& n : names) {
    k += '\0';
    k += n;
  }
  return k;
}

const LookupCache::Resolution* LookupCache::resolution(const std::string& schema,
                                                       const std::vector<std::string>& names) const {
  auto it = resolutions_.find(key(schema, names));
  return it == resolutions_.end() ? nullptr : &it->second;
}

void LookupCache::keepResolution(const std::string& schema, const std::vector<std::string>& names, Resolution r) {
  makeRoom();
  resolutions_[key(schema, names)] = std::move(r);
}

const std::vector<ColumnInfo>* LookupCache::columns(int64_t objectId) const {
  auto it = columns_.find(objectId);
  return it == columns_.end() ? nullptr : &it->second;
}

void LookupCache::keepColumns(int64_t objectId, std::vector<ColumnInfo> columns) {
  makeRoom();
  columns_[objectId] = std::move(columns);
}

const ScanOrderInfo* LookupCache::scanOrder(int64_t objectId) const {
  auto it = orders_.find(objectId);
  return it == orders_.end() ? nullptr : &it->second;
}

void LookupCache::keepScanOrder(int64_t objectId, ScanOrderInfo order) {
  makeRoom();
  orders_[objectId] = std::move(order);
}

std::shared_ptr<const sql::DmlPlan> LookupCache::plan(const std::string& key) const {
  auto it = plans_.find(key);
  return it == plans_.end() ? nullptr : it->second;
}

void LookupCache::keepPlan(const std::string& key, std::shared_ptr<const sql::DmlPlan> plan) {
  if (plans_.size() >= kMostPlans) plans_.clear();
  plans_[key] = std::move(plan);
}

std::shared_ptr<const sql::Translation> LookupCache::query(const std::string& key) const {
  auto it = queries_.find(key);
  return it == queries_.end() ? nullptr : it->second;
}

void LookupCache::keepQuery(const std::string& key, std::shared_ptr<const sql::Translation> query) {
  if (queries_.size() >= kMostQueries) queries_.clear();
  queries_[key] = std::move(query);
}

const bool* LookupCache::triggers(int64_t table, RowChange::Kind kind) const {
  auto it = triggers_.find({table, kind});
  return it == triggers_.end() ? nullptr : &it->second;
}

void LookupCache::keepTriggers(int64_t table, RowChange::Kind kind, bool any) {
  makeRoom();
  triggers_[{table, kind}] = any;
}

const LookupCache::ForeignKeys* LookupCache::foreignKeys(int64_t table, bool asChild) const {
  auto it = foreignKeys_.find({table, asChild});
  return it == foreignKeys_.end() ? nullptr : &it->second;
}

void LookupCache::keepForeignKeys(int64_t table, bool asChild, ForeignKeys keys) {
  makeRoom();
  foreignKeys_[{table, asChild}] = std::move(keys);
}

const LookupCache::Checks* LookupCache::checks(int64_t table) const {
  auto it = checks_.find(table);
  return it == checks_.end() ? nullptr : &it->second;
}

void LookupCache::keepChecks(int64_t table, Checks checks) {
  makeRoom();
  checks_[table] = std::move(checks);
}

const bool* LookupCache::partitioned(int64_t table) const {
  auto it = partitioned_.find(table);
  return it == partitioned_.end() ? nullptr : &it->second;
}

void LookupCache::keepPartitioned(int64_t table, bool partitioned) {
  makeRoom();
  partitioned_[table] = partitioned;
}

void LookupCache::makeRoom() {
  if (resolutions_.size() + columns_.size() + orders_.size() + triggers_.size() +
          foreignKeys_.size() + checks_.size() + partitioned_.size() >=
      kMostEntries)
    clear();
}

void LookupCache::clear() {
  ++generation_;
  checkedInTransaction_ = false;
  resolutions_.clear();
  columns_.clear();
  orders_.clear();
  plans_.clear();
  queries_.clear();
  triggers_.clear();
  foreignKeys_.clear();
  checks_.clear();
  partitioned_.clear();
}

}  // namespace tarvik::server
