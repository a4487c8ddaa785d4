#include "server/engine/instance.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <system_error>
#include <thread>
#include <vector>

#include "server/api.h"
#include "server/engine/catalog.h"
#include "server/engine/hooks.h"
#include "server/engine/schema_additions.h"
#include "server/engine/sqlite_util.h"
#include "server/session/inflight_writes.h"
#include "server/session/log_archiver.h"
#include "server/session/server_session.h"
#include "server/values/utf8.h"

namespace fs = std::filesystem;

namespace tarvik::server {

namespace {

std::mutex gHomeMutex;
std::string gHome;
std::atomic<int> gLockWait{3000};
std::atomic<int> gResourceMinute{60000};
// well under 100 ms of the write lock per chunk
std::atomic<int64_t> gChunkRows{10000};
// a few statements' time: a held read pins the WAL's checkpoints for as long
std::atomic<int> gIdleHold{5};

std::mutex gInstancesMutex;
std::map<std::string, std::weak_ptr<Instance>> gInstances;

std::string lower(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::string newToken() {
  std::random_device rd;
  std::mt19937_64 g(rd() ^ static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
  return std::to_string(g());
}

const std::string& processToken() {
  static const std::string t = newToken();
  return t;
}

}  // namespace

void setOracleHome(const std::string& path) {
  std::lock_guard<std::mutex> g(gHomeMutex);
  gHome = path;
}

std::string oracleHome() {
  std::lock_guard<std::mutex> g(gHomeMutex);
  return gHome;
}

void setLockWaitTimeout(int ms) { gLockWait = ms; }
int lockWaitTimeout() { return gLockWait; }
void setChunkRows(int64_t rows) { gChunkRows = rows; }
int64_t chunkRows() { return gChunkRows; }
void setResourceMinute(int ms) { gResourceMinute = ms; }
int resourceMinute() { return gResourceMinute; }
void setIdleHold(int ms) { gIdleHold = ms; }
std::chrono::milliseconds idleHold() { return std::chrono::milliseconds(gIdleHold.load()); }

// ---- tnsnames.ora --------------------------------------------------------

std::string resolveAlias(const std::string& alias) {
  const OraError unknown(12154, "TNS:could not resolve the connect identifier specified");
  std::string home = oracleHome();
  if (home.empty() || alias.empty()) throw unknown;
  std::string text = readFile(fs::path(home) / "network" / "admin" / "tnsnames.ora");
  // Top-level entries: NAME[,NAME] = ( ... ) with balanced parentheses.
  size_t i = 0;
  const std::string want = values::asciiUpperText(alias);
  while (i < text.size()) {
    char c = text[i];
    if (c == '#') {
      while (i < text.size() && text[i] != '\n') ++i;
      continue;
    }
    if (std::isspace(static_cast<unsigned char>(c))) {
      ++i;
      continue;
    }
    size_t eq = text.find('=', i);
    if (eq == std::string::npos) break;
    std::string names = text.substr(i, eq - i);
    size_t open = text.find('(', eq);
    if (open == std::string::npos) break;
    int depth = 0;
    size_t j = open;
    for (; j < text.size(); ++j) {
      if (text[j] == '(') ++depth;
      else if (text[j] == ')' && --depth == 0) break;
    }
    std::string body = text.substr(open, j - open + 1);
    i = j + 1;
    std::stringstream ns(names);
    std::string n;
    bool match = false;
    while (std::getline(ns, n, ',')) {
      size_t b = n.find_first_not_of(" \t\r\n");
      size_t e = n.find_last_not_of(" \t\r\n");
      if (b == std::string::npos) continue;
      std::string nm = values::asciiUpperText(n.substr(b, e - b + 1));
      if (nm == want || nm.substr(0, nm.find('.')) == want) match = true;
    }
    if (!match) continue;
    std::string ub = values::asciiUpperText(body);
    for (const char* key : {"SERVICE_NAME", "SID"}) {
      size_t k = ub.find(key);
      while (k != std::string::npos && k > 0 && std::isalnum(static_cast<unsigned char>(ub[k - 1])))
        k = ub.find(key, k + 1);
      if (k == std::string::npos) continue;
      size_t q = ub.find('=', k);
      size_t end = ub.find(')', q);
      std::string v = body.substr(q + 1, end - q - 1);
      size_t b = v.find_first_not_of(" \t\r\n");
      size_t e = v.find_last_not_of(" \t\r\n");
      if (b == std::string::npos) continue;
      return values::asciiUpperText(v.substr(b, e - b + 1));
    }
    throw unknown;
  }
  throw unknown;
}

// ---- connections ---------------------------------------------------------

namespace {

// Another connection's write lock is asked for again every millisecond, up
// to 10 s (SQLite's own waits grow to 100 ms apart): a large INSERT written
// in chunks leaves the lock free only for a moment between two of them.
// Each try is noted in the lock file, and the thread counts as a waiter
// there until its step returns, so a chunked writer lets this connection
// in before its next chunk.
int pollForLock(void* notes, int tries) {
  thread_local std::chrono::steady_clock::time_point since;
  const auto now = std::chrono::steady_clock::now();
  if (tries == 0) since = now;
  else if (now - since >= std::chrono::seconds(10)) {
    endLockWait();
    return 0;
  }
  if (notes)
    if (SharedLocks* locks = static_cast<std::atomic<SharedLocks*>*>(notes)->load(std::memory_order_acquire))
      locks->noteLockWait();
  std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return 1;
}

// SQLite serves its small allocations (cursors, registers, the parser's
// nodes) from a connection's lookaside buffer while it has free slots, else
// from malloc. It can only be set while none of it is in use.
void setLookaside(sqlite3* db, int slotSize, int slots) {
  const int rc = sqlite3_db_config(db, SQLITE_DBCONFIG_LOOKASIDE, nullptr, slotSize, slots);
  if (rc != SQLITE_OK)
    throw OraError(604, std::string("error occurred at recursive SQL level 1\nORA-00600: internal error code, "
                                    "arguments: [lookaside: ") + sqlite3_errstr(rc) + "]");
}

}  // namespace

void waitForLocks(sqlite3* db, std::atomic<SharedLocks*>* notes) { sqlite3_busy_handler(db, pollForLock, notes); }

void configureConnection(sqlite3* db) {
  // None while the connection's functions and modules are defined: held for
  // its whole life, they would fill the buffer (they take over 200 slots, the
  // default buffer has 123) and every statement's allocations would miss it.
  setLookaside(db, 0, 0);
  waitForLocks(db);
  sqlite3_extended_result_codes(db, 1);
  // The file is read into the connection's own page cache (16 MB at most),
  // not mapped: every page a map has touched counts as the process's memory
  // for the connection's life, so one scan of a large table kept it all
  // resident, and reads through the cache were measured no slower.
  execSql(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA foreign_keys=OFF; "
              "PRAGMA temp_store=MEMORY; PRAGMA cache_size=-16000; PRAGMA mmap_size=0");
  // A rename leaves the texts of views and triggers alone, as Oracle does
  // (they go invalid rather than follow), and an invalid view elsewhere in
  // the schema cannot block it.
  execSql(db, "PRAGMA legacy_alter_table=ON");
  // after temp_store: an empty name opens a private database, in memory
  execSql(db, "ATTACH '' AS " + quoteIdent(kPendingDb));
  // its pages never leave the process: the zeroing of freed pages, on for
  // the files, only cost the end of every transaction that wrote rows
  execSql(db, "PRAGMA " + quoteIdent(kPendingDb) + ".secure_delete=OFF");
  registerEngineFunctions(db);
  registerRegistryTables(db);
  for (const auto& setup : connectionSetups()) setup(db);
  // 75 KB a connection (SQLite's default 47 KB) makes 198 slots: a DML
  // statement in a transaction holds up to 95 at once, and heavier
  // statements found the default's 123 full.
  setLookaside(db, 1200, 64);
}

Instance::Instance(std::string path, std::string dbName)
    : path_(std::move(path)),
      dbName_(std::move(dbName)),
      service_(dbName_),
      token_(processToken()),
      archiver_(std::make_unique<LogArchiver>(path_)) {}

Instance::~Instance() {
  stopThreads();
  for (sqlite3* db : ready_) closeConnection(db);
  closeConnection(admin_);
}

void Instance::stopThreads() {
  archiver_->stop();
  {
    std::lock_guard<std::mutex> g(holdsMutex_);
    holdsStopping_ = true;
  }
  holdsChanged_.notify_all();
  if (holdEnder_.joinable()) holdEnder_.join();
  {
    std::lock_guard<std::mutex> g(checkpointMutex_);
    checkpointStopping_ = true;
    if (checkpointing_) sqlite3_interrupt(checkpointing_);
  }
  checkpointChanged_.notify_all();
  if (checkpointer_.joinable()) checkpointer_.join();
  {
    std::lock_guard<std::mutex> g(poolMutex_);
    stopping_ = true;
    // a warm-up under way fails at its next step instead of reading on
    if (warming_) sqlite3_interrupt(warming_);
  }
  poolChanged_.notify_all();
  if (warmer_.joinable()) warmer_.join();
}

// An instance a session never let go of (one left open at exit) would keep
// its threads working while the process's statics are destroyed under
// them: they stop before. Registered when the first thread starts, after
// the statics those threads use were made, so it runs before their end.
void Instance::stopThreadsAtExit() {
  std::vector<std::shared_ptr<Instance>> open;
  {
    std::lock_guard<std::mutex> g(gInstancesMutex);
    for (auto& [path, weak] : gInstances)
      if (auto inst = weak.lock()) open.push_back(std::move(inst));
  }
  for (auto& inst : open) inst->stopThreads();
}

void Instance::startingThread() {
  static std::once_flag registered;
  std::call_once(registered, [] { std::atexit(&Instance::stopThreadsAtExit); });
}

sqlite3* Instance::admin() {
  // A new connection reads the whole schema first, which its first use (a
  // statement's segment growth, a sequence's numbers) would wait for: a
  // ready one has it read, and the next session's is read in the background.
  if (!admin_) admin_ = takeConnection();
  return admin_;
}

ServerSession* Instance::findSession(int sid) {
  std::lock_guard<std::mutex> g(mutex_);
  for (ServerSession* s : sessions_)
    if (s->sid() == sid) return s;
  return nullptr;
}

void Instance::cancelSession(int sid) {
  std::lock_guard<std::mutex> g(mutex_);
  for (ServerSession* s : sessions_)
    if (s->sid() == sid) s->cancel();
}

sqlite3* Instance::openConnection() {
  sqlite3* db = nullptr;
  // a connection serves one session, used by one thread at a time (the
  // instance's own connection is guarded by adminMutex)
  int rc = sqlite3_open_v2(path_.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    sqlite3_close(db);
    throw OraError(1034, "ORACLE not available");
  }
  keepStatements(db);
  // its very first read waits like every later one: another connection
  // may be resetting the WAL at that moment
  waitForLocks(db, &lockWaitNotes_);
  return db;
}

void Instance::configure(sqlite3* db) {
  configureConnection(db);
  waitForLocks(db, &lockWaitNotes_);
  sqlite3_wal_hook(db, &Instance::walCommitted, this);
}

namespace {

// SQLite's own default: a checkpoint once the WAL holds this many pages.
constexpr int kCheckpointFrames = 1000;

}  // namespace

void Instance::wakeArchiver() {
  try {
    startingThread();
    archiver_->wake();
  } catch (const std::system_error&) {
    // no thread for it now: a group is archived at the latest by the switch that reuses it
  }
}

int Instance::walCommitted(void* instance, sqlite3* db, const char* schema, int frames) {
  auto* self = static_cast<Instance*>(instance);
  if (takeLogSwitched(db)) self->wakeArchiver();
  if (frames < kCheckpointFrames || std::strcmp(schema, "main") != 0) return SQLITE_OK;
  {
    std::lock_guard<std::mutex> g(self->checkpointMutex_);
    if (self->checkpointStopping_) return SQLITE_OK;
    self->checkpointWanted_ = true;
    if (!self->checkpointer_.joinable()) {
      startingThread();
      self->checkpointer_ = std::thread(&Instance::checkpoints, self);
    }
  }
  self->checkpointChanged_.notify_all();
  return SQLITE_OK;
}

// Copies committed pages from the WAL into the file when commits ask for
// it. A passive checkpoint waits for no reader or writer; what it cannot
// copy yet (a reader still needs the old page) the next one does, as with
// SQLite's own checkpoints after a commit, whose failures go unreported too.
void Instance::checkpoints() {
  sqlite3* db = nullptr;
  std::unique_lock<std::mutex> lock(checkpointMutex_);
  for (;;) {
    checkpointChanged_.wait(lock, [&] { return checkpointStopping_ || checkpointWanted_; });
    if (checkpointStopping_) break;
    checkpointWanted_ = false;
    lock.unlock();
    if (!db) {
      try {
        db = openConnection();
        // a read opens the WAL (no schema needed): a checkpoint does not
        dataVersion(db);
      } catch (const OraError&) {
        if (db) closeConnection(db);
        db = nullptr;
        // the file cannot be opened now: the next commit asks again
      }
    }
    lock.lock();
    if (!db) continue;
    if (checkpointStopping_) break;
    checkpointing_ = db;
    lock.unlock();
    sqlite3_wal_checkpoint_v2(db, "main", SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    lock.lock();
    checkpointing_ = nullptr;
  }
  lock.unlock();
  if (db) closeConnection(db);
}

sqlite3* Instance::connect() {
  sqlite3* db = openConnection();
  try {
    schemaConnectionOpened(db);
    configure(db);
    bool known = false;
    {
      std::lock_guard<std::mutex> g(poolMutex_);
      known = !settings_.empty();
    }
    if (!known) {
      std::string settings = settingsOf(db);
      std::lock_guard<std::mutex> g(poolMutex_);
      if (settings_.empty()) settings_ = std::move(settings);
    }
  } catch (...) {
    closeConnection(db);
    throw;
  }
  return db;
}

std::shared_ptr<Instance> Instance::openFile(const std::string& path, const std::string& dbName, bool create) {
  installExtensions();
  std::string key = fs::weakly_canonical(fs::path(path)).string();
  std::lock_guard<std::mutex> g(gInstancesMutex);
  if (auto it = gInstances.find(key); it != gInstances.end())
    if (auto inst = it->second.lock()) return inst;
  bool exists = fs::exists(key);
  if (!exists && !create) throw OraError(12514, "TNS:listener does not currently know of service requested in connect descriptor");
  std::shared_ptr<Instance> inst(new Instance(key, dbName));
  if (!exists) inst->create({});
  // The first session's connection is this one; the next session's is read
  // meanwhile (reading a large schema is most of a logon), rather than from
  // the logon on, beside the first session's first statements.
  if (exists) {
    std::lock_guard<std::mutex> pool(inst->poolMutex_);
    inst->askForWarmUp();
  }
  sqlite3* db = inst->connect();
  try {
    Catalog c(db);
    std::string name = c.property("DB_NAME");
    if (!name.empty()) inst->dbName_ = name;
    Catalog::upgradeCoreTables(db);
    Catalog::respellStoredNames(db);
    inst->openRegistry(db);
    // the dead sessions' locks are in the lock file; only rows a dead writer left in flight are written away
    inst->cleanDeadSessions();
    // a process that died after a switch left its archive to be written
    if (logsAwaitArchive(db)) inst->wakeArchiver();
  } catch (...) {
    closeConnection(db);
    throw;
  }
  // the first session takes it, its schema read already
  inst->returnConnection(db);
  gInstances[key] = inst;
  return inst;
}

void Instance::create(const std::string&) {
  fs::create_directories(fs::path(path_).parent_path());
  // owner-only: SQLite gives the journal, WAL and shared-memory files the
  // database file's mode
  if (int fd = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600); fd >= 0) {
    fchmod(fd, 0600);
    ::close(fd);
  }
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path_.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    throw OraError(1034, "ORACLE not available");
  }
  try {
    configureConnection(db);
    WriteTxn txn(db);
    Catalog::createCoreTables(db, dbName_);
    for (const auto& step : bootstrapSteps()) step(db);
    txn.commit();
  } catch (...) {
    sqlite3_close(db);
    std::error_code ec;
    fs::remove(path_, ec);
    throw;
  }
  sqlite3_close(db);
}

std::shared_ptr<Instance> Instance::forService(const std::string& service) {
  // one creation at a time in this process; other processes build in their own folder
  static std::mutex creating;
  std::lock_guard<std::mutex> lock(creating);
  std::string home = oracleHome();
  fs::path dir = fs::path(home) / "oradata" / values::asciiUpperText(service);
  fs::path file = dir / (lower(service) + ".dbf");
  if (fs::exists(file)) return openFile(file.string(), values::asciiUpperText(service), false);
  fs::path script = fs::path(home).parent_path() / "scripts" / (lower(service) + ".sql");
  if (!fs::exists(script))
    throw OraError(12514, "TNS:listener does not currently know of service requested in connect descriptor");
  // Build in a private folder, then move it into place, so a second process
  // never sees a half-built database.
  fs::path tmp = fs::path(home) / "oradata" / ("." + values::asciiUpperText(service) + ".building." + std::to_string(getpid()));
  std::error_code ec;
  fs::remove_all(tmp, ec);
  fs::create_directories(tmp);
  fs::path tmpFile = tmp / (lower(service) + ".dbf");
  std::vector<std::string> errors;
  {
    auto inst = openFile(tmpFile.string(), values::asciiUpperText(service), true);
    errors = runCreationScript(*inst, readFile(script));
    std::lock_guard<std::mutex> g(gInstancesMutex);
    gInstances.erase(inst->path());
  }
  {
    std::ofstream log(tmp / "create.log");
    for (const auto& e : errors) log << e << "\n";
  }
  // the script's errors quote its statements: private like the database beside them
  fs::permissions(tmp / "create.log", fs::perms::owner_read | fs::perms::owner_write, ec);
  // Fold the WAL into the file before moving it.
  sqlite3* db = nullptr;
  if (sqlite3_open(tmpFile.string().c_str(), &db) == SQLITE_OK)
    sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
  sqlite3_close(db);
  fs::rename(tmp, dir, ec);
  if (ec) fs::remove_all(tmp, ec);
  return openFile(file.string(), values::asciiUpperText(service), false);
}

// ---- sessions of this process --------------------------------------------

void Instance::addSession(ServerSession* s) {
  std::lock_guard<std::mutex> g(mutex_);
  sessions_.insert(s);
}

void Instance::removeSession(ServerSession* s) {
  {
    std::lock_guard<std::mutex> g(mutex_);
    sessions_.erase(s);
  }
  std::lock_guard<std::mutex> g(holdsMutex_);
  std::erase_if(holds_, [&](const auto& h) { return h.first == s; });
}

bool Instance::noteIdleHold(ServerSession* s) noexcept {
  try {
    const auto now = std::chrono::steady_clock::now();
    bool wake = false;
    {
      std::lock_guard<std::mutex> g(holdsMutex_);
      if (holdsStopping_) return false;
      auto it = std::find_if(holds_.begin(), holds_.end(), [&](const auto& h) { return h.first == s; });
      if (it != holds_.end()) {
        it->second = now;
      } else {
        // the thread sleeps without a time while nobody holds
        wake = holds_.empty();
        holds_.emplace_back(s, now);
      }
      if (!holdEnder_.joinable()) {
        startingThread();
        holdEnder_ = std::thread(&Instance::endIdleHolds, this);
      }
    }
    if (wake) holdsChanged_.notify_all();
    return true;
  } catch (...) {
    // no thread or no memory for the note: the hold ends with its call
    std::lock_guard<std::mutex> g(holdsMutex_);
    std::erase_if(holds_, [&](const auto& h) { return h.first == s; });
    return false;
  }
}

// A session's entry goes only once its hold was ended here (or the session
// left): one found in a call (its lock taken) is asked again later, since
// that call may end leaving the hold it noted meanwhile.
void Instance::endIdleHolds() {
  std::unique_lock<std::mutex> lock(holdsMutex_);
  while (!holdsStopping_) {
    if (holds_.empty()) {
      holdsChanged_.wait(lock);
      continue;
    }
    const auto now = std::chrono::steady_clock::now();
    const auto idle = idleHold();
    auto next = now + idle;
    for (auto it = holds_.begin(); it != holds_.end();) {
      if (now - it->second < idle) {
        next = std::min(next, it->second + idle);
        ++it;
      } else if (it->first->tryEndIdleHold()) {
        it = holds_.erase(it);
      } else {
        it->second = now;
        ++it;
      }
    }
    holdsChanged_.wait_until(lock, next);
  }
}

// The registry lives beside the database file; a new one continues the
// numbers an earlier version kept in the database.
void Instance::openRegistry(sqlite3* db) {
  Catalog c(db);
  auto counter = [&](const char* name, int64_t start) {
    std::string v = c.property(name);
    return v.empty() ? start : std::max<int64_t>(start, std::stoll(v) + 1);
  };
  registry_ = SessionRegistry::open(path_, counter("NEXT_SERIAL#", 1), counter("NEXT_AUDSID", 100000));
  locks_ = SharedLocks::open(path_);
  lockWaitNotes_.store(locks_.get(), std::memory_order_release);
}

bool Instance::sessionAlive(int sid) {
  int64_t pid = 0;
  std::string token;
  if (!registry_->owner(sid, pid, token)) return false;
  if (pid == getpid() && token == token_) return findSession(sid) != nullptr;
  if (pid == getpid()) return false;  // an earlier process with our pid
  return pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM);
}

// The locks go before the entry, so no new session takes the SID while
// locks of the dead one still carry it; the rows a dead writer left in
// flight go before its locks (the one clean-up that writes to the
// database), so nobody writes the table in its place meanwhile.
void Instance::cleanDeadSessions() {
  std::vector<std::pair<int, int>> dead = registry_->entries();
  std::erase_if(dead, [&](const auto& e) { return sessionAlive(e.first); });
  if (dead.empty()) return;
  {
    std::lock_guard<std::mutex> g(adminMutex_);
    for (const auto& [sid, serial] : dead) removeDeadWrites(admin(), *locks_, sid, serial);
  }
  for (const auto& [sid, serial] : dead) locks_->dropAll(sid);
  for (const auto& [sid, serial] : dead) registry_->leave(sid, serial);
}

// ---- creation scripts ----------------------------------------------------

namespace {

// A line that starts a PL/SQL unit or block, which ends at a line "/".
bool startsPlsql(const std::string& s) {
  std::istringstream ws(s);
  std::vector<std::string> w;
  std::string x;
  while (w.size() < 6 && ws >> x) w.push_back(values::asciiUpperText(x));
  size_t i = 0;
  if (i < w.size() && (w[i] == "BEGIN" || w[i] == "DECLARE")) return true;
  if (i < w.size() && w[i] == "CREATE") {
    ++i;
    if (i + 1 < w.size() && w[i] == "OR" && w[i + 1] == "REPLACE") i += 2;
    if (i < w.size() && (w[i] == "EDITIONABLE" || w[i] == "NONEDITIONABLE")) ++i;
    if (i < w.size()) {
      const std::string& k = w[i];
      if (k == "PROCEDURE" || k == "FUNCTION" || k == "PACKAGE" || k == "TRIGGER" || k == "LIBRARY") return true;
      if (k == "TYPE" || k.rfind("TYPE", 0) == 0) return true;
      if (k == "AND" || k == "JAVA") return true;
    }
  }
  return false;
}

// Splits a script into statements as SQL*Plus reads it (see splitScript).
class ScriptSplitter {
 public:
  void line(std::string line) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::string trimmed = line;
    size_t b = trimmed.find_first_not_of(" \t");
    trimmed = b == std::string::npos ? "" : trimmed.substr(b);
    while (!trimmed.empty() && (trimmed.back() == ' ' || trimmed.back() == '\t')) trimmed.pop_back();
    bool blank = cur_.find_first_not_of(" \t\r\n") == std::string::npos;
    if (blank && !plsql_ && !statementStart(trimmed)) return;
    if (plsql_) {
      // a CREATE ... that turns out to be SQL (CREATE TYPE x AS OBJECT ...;) still ends at "/"
      if (trimmed == "/") flush();
      else cur_ += line + "\n";
      return;
    }
    cur_ += line + "\n";
    if (!trimmed.empty() && trimmed.back() == ';') {
      cur_.erase(cur_.find_last_of(';'));
      flush();
    }
  }

  std::vector<std::string> finish() {
    flush();
    return std::move(out_);
  }

 private:
  // Between statements: skips comments and SQL*Plus settings, keeps
  // CONNECT lines; true when the line starts a statement.
  bool statementStart(const std::string& trimmed) {
    if (inComment_) {
      if (trimmed.find("*/") != std::string::npos) inComment_ = false;
      return false;
    }
    const std::string up = values::asciiUpperText(trimmed);
    if (trimmed.empty() || trimmed.rfind("--", 0) == 0 || trimmed.rfind("REM", 0) == 0 ||
        trimmed.rfind("PROMPT", 0) == 0 || (up.rfind("SET ", 0) == 0 && up.find("TRANSACTION") == std::string::npos))
      return false;
    if (trimmed.rfind("/*", 0) == 0 && trimmed.find("*/") == std::string::npos) {
      inComment_ = true;
      return false;
    }
    if (up.rfind("CONNECT ", 0) == 0 || up.rfind("CONN ", 0) == 0) {
      std::string s = trimmed;
      if (!s.empty() && s.back() == ';') s.pop_back();
      out_.push_back(s);
      return false;
    }
    if (trimmed == "/") return false;
    plsql_ = startsPlsql(trimmed);
    return true;
  }

  void flush() {
    size_t b = cur_.find_first_not_of(" \t\r\n");
    if (b != std::string::npos) {
      size_t e = cur_.find_last_not_of(" \t\r\n");
      out_.push_back(cur_.substr(b, e - b + 1));
    }
    cur_.clear();
    plsql_ = false;
  }

  std::vector<std::string> out_;
  std::string cur_;
  bool plsql_ = false;
  bool inComment_ = false;
};

}  // namespace

std::vector<std::string> splitScript(const std::string& text) {
  ScriptSplitter splitter;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) splitter.line(line);
  return splitter.finish();
}

}  // namespace tarvik::server
