#include "server/engine/session_registry.h"

#include <sched.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstring>
#include <ctime>

#include "server/api.h"
#include "server/engine/mapped_file.h"
#include "server/engine/server_clock.h"
#include "server/engine/shared_fields.h"

namespace tarvik::server {

namespace {

using namespace shared_fields;

constexpr uint64_t kMagic = 0x3730474552564b54ull;  // "TVKREG07"
constexpr int kSlots = 512;
constexpr int kSqlEntries = 16384;
constexpr int kBindEntries = 4096;
constexpr int kBindsKept = 8;
constexpr int kCursorsKept = 20;
constexpr int kFirstSid = 130;
constexpr int kProbes = 32;
constexpr uint64_t kRingSize = uint64_t{8} << 20;  // a power of two: positions wrap by masking

static_assert(std::atomic<int64_t>::is_always_lock_free && std::atomic<uint32_t>::is_always_lock_free,
              "the registry's atomics live in memory shared between processes");

struct Header {
  uint64_t magic;
  uint32_t slots;
  uint32_t sqlEntries;
  std::atomic<int64_t> nextSerial;
  std::atomic<int64_t> nextAudsid;
  // The end of the texts' ring as a position that never wraps (the ring's
  // offset is it modulo kRingSize): a record at position p is whole while
  // textHead - p <= kRingSize. It starts past 0, which means "no text".
  std::atomic<uint64_t> textHead;
};

// A session. Its owner writes the plain fields between two increments of
// `seq` (odd while writing); readers copy and retry until `seq` held still.
// Other sessions only store the atomics (kill, SQL trace).
struct Slot {
  std::atomic<uint32_t> state;  // 0 free, 1 in use
  std::atomic<uint32_t> seq;
  std::atomic<int32_t> killedSerial;
  std::atomic<uint32_t> sqlTrace;
  std::atomic<uint32_t> inCall;  // a call of the session is running
  int32_t sid;
  int32_t serial;
  int64_t audsid;
  int64_t userId;
  int64_t pid;
  int64_t logonTime;
  int64_t lastCall;
  int64_t waitObject;
  int64_t waitSince;  // monotonic milliseconds, the same clock in every process
  int32_t blockerSid;
  uint32_t sqlHash;
  uint32_t prevHash;
  uint32_t current;  // texts[current] is SQL_TEXT, the other PREV_SQL_TEXT
  char token[32];
  char user[32];
  char osUser[32];
  char machine[65];
  char terminal[17];
  char program[49];
  char module[49];
  char action[33];
  char clientInfo[65];
  char clientId[65];  // DBMS_SESSION.SET_IDENTIFIER
  char schema[31];    // ALTER SESSION SET CURRENT_SCHEMA
  char texts[2][1001];
  // the session's cursor cache: the last distinct statements it ran
  uint32_t cursorCount;
  uint32_t cursors[kCursorsKept];
};

// A statement of the SQL area, found by its hash (open addressing). The
// counters are atomics anyone adds to; the texts change under `lock`.
// Its text, module and action are a record of the texts' ring at `textAt`.
// Kept small: a new statement lands on any page of the area, and each page
// is a fault the first time a process touches it. Times are seconds since
// the epoch (unsigned 32 bits last until 2106); every execution is a parse
// call too, so one count serves both.
struct SqlEntry {
  std::atomic<uint32_t> key;  // hash | 0x80000000, 0 when free
  std::atomic<uint32_t> lock;
  std::atomic<uint32_t> seq;
  std::atomic<uint32_t> lastActive;
  uint32_t firstLoad;
  int32_t parsingUser;  // a USER#, given out one by one
  std::atomic<int64_t> executions;
  std::atomic<uint64_t> textAt;  // 0: none
};
static_assert(sizeof(SqlEntry) == 40);

// The SQL area's texts are records of variable length written one after
// another into a ring, so that new statements fill a few pages in turn: a
// first store into a page of the mapping (or one the kernel has written
// back) takes a fault of about two microseconds, and texts kept at their
// hash's place touched a new page at nearly every new statement. A record
// names its entry and key: a reader takes its text only when the record is
// still its entry's and whole; else the statement has aged out.
struct TextRecord {
  uint32_t key;
  uint32_t entry;
  uint16_t textLen;
  uint8_t moduleLen;
  uint8_t actionLen;
  // then the module, the action and the text, without NULs
};

constexpr size_t kTextMax = 65000, kModuleMax = 48, kActionMax = 32;  // texts kept whole for V$SQLTEXT

size_t recordSize(size_t text, size_t module, size_t action) {
  return (sizeof(TextRecord) + module + action + text + 7) & ~size_t{7};
}

// The bind values last captured for a statement, found by its hash like
// the SQL area's entries; kept apart so scanning the SQL area stays small.
struct BindEntry {
  std::atomic<uint32_t> key;
  std::atomic<uint32_t> lock;
  std::atomic<uint32_t> seq;
  int64_t captured;
  uint32_t count;
  struct {
    int32_t position;
    char name[31];
    char datatype[17];
    char value[101];
  } binds[kBindsKept];
};

constexpr size_t kSlotsAt = 4096;
constexpr size_t kSqlAt = kSlotsAt + sizeof(Slot) * kSlots;
constexpr size_t kRingAt = (kSqlAt + sizeof(SqlEntry) * kSqlEntries + 4095) & ~size_t{4095};
constexpr size_t kBindAt = kRingAt + kRingSize;
constexpr size_t kFileSize = kBindAt + sizeof(BindEntry) * kBindEntries;

// the server's clock, which SQL's 'now' follows too
int64_t now() { return std::chrono::duration_cast<std::chrono::seconds>(serverNow().time_since_epoch()).count(); }

// Enters pages of the mapping into this process's page tables in one call,
// as written pages: a first touch of each would fault, which costs far
// more (10-20 us each in a virtual machine). Only advice: where the kernel
// lacks it, the pages fault when touched, as before.
void enterPages(void* from, size_t size) {
  const auto at = reinterpret_cast<uintptr_t>(from), page = at & ~uintptr_t{4095};
  madvise(reinterpret_cast<void*>(page), size + (at - page), MADV_POPULATE_WRITE);
}

// The texts' ring is entered a stretch at a time, by the record that first
// reaches the stretch.
constexpr uint64_t kRingStretch = 64 << 10;
static_assert(kRingSize % kRingStretch == 0);

int64_t monotonicMillis() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

}  // namespace

// An entry's texts as its ring record holds them: views into the ring,
// to be trusted only once `Mapping::whole` says no writer has reached them.
struct EntryTexts {
  std::string_view text, module, action;
};

struct SessionRegistry::Mapping {
  std::unique_ptr<MappedFile> file;
  Header* header = nullptr;
  Slot* slots = nullptr;
  SqlEntry* sql = nullptr;
  char* ring = nullptr;
  BindEntry* binds = nullptr;

  // The record at `at` when it names the entry (and its key); its lengths
  // are checked, as a writer that died half way leaves anything there.
  bool view(const SqlEntry& e, uint32_t key, uint64_t at, EntryTexts& out) const {
    if (at == 0) return false;
    const uint64_t off = at & (kRingSize - 1);
    if (off + sizeof(TextRecord) > kRingSize) return false;
    const auto& r = *reinterpret_cast<const TextRecord*>(ring + off);
    if (r.key != key || r.entry != static_cast<uint32_t>(&e - sql) || r.textLen > kTextMax ||
        r.moduleLen > kModuleMax || r.actionLen > kActionMax ||
        off + recordSize(r.textLen, r.moduleLen, r.actionLen) > kRingSize)
      return false;
    const char* p = ring + off + sizeof(TextRecord);
    out.module = {p, r.moduleLen};
    out.action = {p + r.moduleLen, r.actionLen};
    out.text = {p + r.moduleLen + r.actionLen, r.textLen};
    return true;
  }

  // Whether what was read of the record at `at` was whole: no writer had
  // taken its bytes for a later record. Called after the reads.
  bool whole(uint64_t at) const {
    std::atomic_thread_fence(std::memory_order_acquire);
    return header->textHead.load(std::memory_order_relaxed) - at <= kRingSize;
  }

  // A new record for the entry at the ring's end (at its start when it
  // does not fit before the end); its position.
  uint64_t store(const SqlEntry& e, uint32_t key, std::string_view text, std::string_view module,
                 std::string_view action) {
    const size_t size = recordSize(text.size(), module.size(), action.size());
    uint64_t head = header->textHead.load(std::memory_order_relaxed), at = 0;
    do {
      const uint64_t off = head & (kRingSize - 1);
      at = off + size > kRingSize ? head + (kRingSize - off) : head;
    } while (!header->textHead.compare_exchange_weak(head, at + size, std::memory_order_relaxed));
    // readers that see these bytes see the new end too (as beginWrite)
    std::atomic_thread_fence(std::memory_order_release);
    const uint64_t off = at & (kRingSize - 1);
    if (const uint64_t stretch = (off + kRingStretch - 1) & ~(kRingStretch - 1); stretch < off + size)
      enterPages(ring + stretch, kRingStretch);
    char* p = ring + off;
    auto& r = *reinterpret_cast<TextRecord*>(p);
    r.key = key;
    r.entry = static_cast<uint32_t>(&e - sql);
    r.textLen = static_cast<uint16_t>(text.size());
    r.moduleLen = static_cast<uint8_t>(module.size());
    r.actionLen = static_cast<uint8_t>(action.size());
    p += sizeof(TextRecord);
    for (std::string_view v : {module, action, text}) {
      if (!v.empty()) std::memcpy(p, v.data(), v.size());
      p += v.size();
    }
    return at;
  }

  // Whether the entry's record holds this module and action (as fitted)
  // and is still whole; read without the entry's lock, as a hint.
  bool holds(const SqlEntry& e, uint32_t key, std::string_view module, std::string_view action) const {
    const uint64_t at = e.textAt.load(std::memory_order_relaxed);
    EntryTexts held;
    return view(e, key, at, held) && held.module == module.substr(0, fitted(module, kModuleMax + 1)) &&
           held.action == action.substr(0, fitted(action, kActionMax + 1)) && whole(at);
  }

  // The entry's texts become these (fitted), in a new record; the old
  // record is cleared, so a text rewritten to hide a secret leaves nothing
  // of it. Under the entry's lock and seq; the views are not into the ring.
  void replaceTexts(SqlEntry& e, uint32_t key, std::string_view text, std::string_view module,
                    std::string_view action);

  Slot* slot(int sid) const {
    int i = sid - kFirstSid;
    return i >= 0 && i < kSlots ? &slots[i] : nullptr;
  }

  // Entries of sessions are handed out and given back one process at a time.
  using FileLock = MappedFile::FileLock;
};

void SessionRegistry::Mapping::replaceTexts(SqlEntry& e, uint32_t key, std::string_view text,
                                            std::string_view module, std::string_view action) {
  text = text.substr(0, fitted(text, kTextMax + 1));
  module = module.substr(0, fitted(module, kModuleMax + 1));
  action = action.substr(0, fitted(action, kActionMax + 1));
  const uint64_t old = e.textAt.load(std::memory_order_relaxed);
  EntryTexts was;
  // Cleared before the new record is taken, which may be written over part
  // of it; a record a later lap wrote over is another entry's by now, and
  // holds nothing of this one's.
  if (view(e, key, old, was) && whole(old))
    std::memset(ring + (old & (kRingSize - 1)), 0, recordSize(was.text.size(), was.module.size(), was.action.size()));
  e.textAt.store(store(e, key, text, module, action), std::memory_order_relaxed);
}

namespace {

OnePerFile<SessionRegistry> gRegistries;

std::string registryPath(const std::string& databasePath) { return besideDatabase(databasePath, "-sessions"); }

}  // namespace

std::shared_ptr<SessionRegistry> SessionRegistry::open(const std::string& databasePath, int64_t nextSerial,
                                                       int64_t nextAudsid) {
  const std::string path = registryPath(databasePath);
  return gRegistries.get(path, [&] {
    auto m = std::make_unique<Mapping>();
    m->file = std::make_unique<MappedFile>(
        path, kFileSize,
        [](void* base) {
          const Header& h = *static_cast<const Header*>(base);
          return h.magic == kMagic && h.slots == kSlots && h.sqlEntries == kSqlEntries;
        },
        [&](void* base, int) {
          std::memset(base, 0, kFileSize);
          Header& h = *static_cast<Header*>(base);
          h.slots = kSlots;
          h.sqlEntries = kSqlEntries;
          h.nextSerial.store(nextSerial);
          h.nextAudsid.store(nextAudsid);
          h.textHead.store(8);
          h.magic = kMagic;
          msync(base, kSlotsAt, MS_SYNC);
        });
    char* base = static_cast<char*>(m->file->base());
    m->header = reinterpret_cast<Header*>(base);
    m->slots = reinterpret_cast<Slot*>(base + kSlotsAt);
    m->sql = reinterpret_cast<SqlEntry*>(base + kSqlAt);
    m->ring = base + kRingAt;
    m->binds = reinterpret_cast<BindEntry*>(base + kBindAt);
    // each new statement lands on any page of the SQL area
    enterPages(m->sql, sizeof(SqlEntry) * kSqlEntries);
    return std::shared_ptr<SessionRegistry>(new SessionRegistry(std::move(m)));
  });
}

std::shared_ptr<SessionRegistry> SessionRegistry::find(const std::string& databasePath) {
  if (databasePath.empty()) return nullptr;
  return gRegistries.find(registryPath(databasePath), [&] { return open(databasePath); });
}

SessionRegistry::SessionRegistry(std::unique_ptr<Mapping> m) : map_(std::move(m)) {}
SessionRegistry::~SessionRegistry() = default;

SessionRegistry::Entry SessionRegistry::enter(const SessionLogon& logon) {
  Mapping::FileLock lock(*map_->file);
  for (int i = 0; i < kSlots; ++i) {
    Slot& s = map_->slots[i];
    if (s.state.load(std::memory_order_acquire) != 0) continue;
    beginWrite(s.seq);
    s.sid = kFirstSid + i;
    s.serial = static_cast<int32_t>(map_->header->nextSerial.fetch_add(1));
    s.audsid = map_->header->nextAudsid.fetch_add(1);
    s.userId = logon.userId;
    s.pid = getpid();
    s.logonTime = s.lastCall = now();
    s.waitObject = 0;
    s.waitSince = 0;
    s.blockerSid = 0;
    s.sqlHash = s.prevHash = 0;
    s.current = 0;
    put(s.texts[0], {});
    put(s.texts[1], {});
    s.cursorCount = 0;
    s.inCall.store(0);
    put(s.token, logon.token);
    put(s.user, logon.user);
    put(s.osUser, logon.osUser);
    put(s.machine, logon.machine);
    put(s.terminal, logon.terminal);
    put(s.program, logon.program);
    put(s.module, logon.module);
    put(s.action, {});
    put(s.clientInfo, {});
    put(s.clientId, {});
    put(s.schema, logon.user);
    s.killedSerial.store(0);
    s.sqlTrace.store(0);
    endWrite(s.seq);
    s.state.store(1, std::memory_order_release);
    return {s.sid, s.serial, s.audsid};
  }
  throw OraError(18, "maximum number of sessions exceeded");
}

void SessionRegistry::leave(int sid, int serial) {
  Mapping::FileLock lock(*map_->file);
  Slot* s = map_->slot(sid);
  if (s && s->state.load() == 1 && s->serial == serial) s->state.store(0, std::memory_order_release);
}

void SessionRegistry::noteCall(int sid, uint32_t hash, std::string_view sql, int64_t parsingUser,
                               std::string_view module, std::string_view action, std::string_view clientInfo) {
  int64_t t = now();
  if (Slot* s = map_->slot(sid)) {
    beginWrite(s->seq);
    uint32_t next = s->current ^ 1;
    putAgain(s->texts[next], sql);
    s->current = next;
    s->prevHash = s->sqlHash;
    s->sqlHash = hash;
    s->lastCall = t;
    const uint32_t* cursors = s->cursors;
    const uint32_t* cursorsEnd = cursors + std::min<uint32_t>(s->cursorCount, kCursorsKept);
    if (std::find(cursors, cursorsEnd, hash) == cursorsEnd) s->cursors[s->cursorCount++ % kCursorsKept] = hash;
    putAgain(s->module, module);
    putAgain(s->action, action);
    putAgain(s->clientInfo, clientInfo);
    endWrite(s->seq);
  }
  // The SQL area: the statement's entry, or the least recently active of
  // those its hash may take.
  const uint32_t key = hash | 0x80000000u;
  SqlEntry* entry = nullptr;
  SqlEntry* oldest = nullptr;
  bool fresh = false;
  for (int p = 0; p < kProbes; ++p) {
    SqlEntry& e = map_->sql[(hash + static_cast<uint32_t>(p)) % kSqlEntries];
    uint32_t k = e.key.load(std::memory_order_acquire);
    if (k == 0 && e.key.compare_exchange_strong(k, key)) {
      entry = &e;
      fresh = true;
      break;
    }
    if (k == key) {
      entry = &e;
      break;
    }
    if (!oldest || e.lastActive.load() < oldest->lastActive.load()) oldest = &e;
  }
  if (!entry && oldest) {
    uint32_t k = oldest->key.load();
    if (oldest->key.compare_exchange_strong(k, key)) entry = oldest, fresh = true;
  }
  if (!entry) return;
  if (fresh) {
    SpinLock lock(entry->lock);
    beginWrite(entry->seq);
    entry->executions.store(0);
    entry->firstLoad = static_cast<uint32_t>(t);
    entry->parsingUser = static_cast<int32_t>(parsingUser);
    map_->replaceTexts(*entry, key, sql, module, action);
    endWrite(entry->seq);
  } else if (!map_->holds(*entry, key, module, action)) {
    // another module or action, or the text aged out of the ring: a new
    // record, with the text as kept (it may have been rewritten) while it lasts
    SpinLock lock(entry->lock);
    beginWrite(entry->seq);
    std::string text(sql);
    const uint64_t at = entry->textAt.load(std::memory_order_relaxed);
    if (EntryTexts was; map_->view(*entry, key, at, was)) {
      std::string kept(was.text);
      if (map_->whole(at)) text = std::move(kept);
    }
    map_->replaceTexts(*entry, key, text, module, action);
    endWrite(entry->seq);
  }
  entry->executions.fetch_add(1, std::memory_order_relaxed);
  entry->lastActive.store(static_cast<uint32_t>(t), std::memory_order_relaxed);
}

void SessionRegistry::rewriteCall(int sid, uint32_t hash, std::string_view sql) {
  if (Slot* s = map_->slot(sid); s && s->sqlHash == hash) {
    beginWrite(s->seq);
    put(s->texts[s->current], sql);
    endWrite(s->seq);
  }
  const uint32_t key = hash | 0x80000000u;
  for (int p = 0; p < kProbes; ++p) {
    SqlEntry& e = map_->sql[(hash + static_cast<uint32_t>(p)) % kSqlEntries];
    if (e.key.load(std::memory_order_acquire) != key) continue;
    SpinLock lock(e.lock);
    beginWrite(e.seq);
    std::string module, action;
    const uint64_t at = e.textAt.load(std::memory_order_relaxed);
    if (EntryTexts was; map_->view(e, key, at, was)) {
      module = was.module;
      action = was.action;
      if (!map_->whole(at)) module.clear(), action.clear();
    }
    map_->replaceTexts(e, key, sql, module, action);
    endWrite(e.seq);
    break;
  }
  // the values bound to it may be what the password was built from
  for (int p = 0; p < kProbes; ++p) {
    BindEntry& e = map_->binds[(hash + static_cast<uint32_t>(p)) % kBindEntries];
    if (e.key.load(std::memory_order_acquire) != key) continue;
    SpinLock lock(e.lock);
    beginWrite(e.seq);
    e.count = 0;
    std::memset(static_cast<void*>(e.binds), 0, sizeof e.binds);
    endWrite(e.seq);
    break;
  }
}

void SessionRegistry::noteBinds(uint32_t hash, const std::vector<BindValue>& binds) {
  if (binds.empty()) return;
  const uint32_t key = hash | 0x80000000u;
  BindEntry* entry = nullptr;
  BindEntry* oldest = nullptr;
  for (int p = 0; p < kProbes && !entry; ++p) {
    BindEntry& e = map_->binds[(hash + static_cast<uint32_t>(p)) % kBindEntries];
    uint32_t k = e.key.load(std::memory_order_acquire);
    if (k == key || (k == 0 && e.key.compare_exchange_strong(k, key))) entry = &e;
    else if (!oldest || e.captured < oldest->captured) oldest = &e;
  }
  if (!entry && oldest) {
    uint32_t k = oldest->key.load();
    if (oldest->key.compare_exchange_strong(k, key)) entry = oldest;
  }
  if (!entry) return;
  SpinLock lock(entry->lock);
  beginWrite(entry->seq);
  entry->captured = now();
  entry->count = static_cast<uint32_t>(std::min<size_t>(binds.size(), kBindsKept));
  for (uint32_t i = 0; i < entry->count; ++i) {
    entry->binds[i].position = binds[i].position;
    put(entry->binds[i].name, binds[i].name);
    put(entry->binds[i].datatype, binds[i].datatype);
    put(entry->binds[i].value, binds[i].value);
  }
  endWrite(entry->seq);
}

void SessionRegistry::noteActive(int sid, bool active) {
  if (Slot* s = map_->slot(sid)) s->inCall.store(active ? 1 : 0, std::memory_order_release);
}

void SessionRegistry::noteApplication(int sid, const SessionApplication& a) {
  Slot* s = map_->slot(sid);
  if (!s) return;
  beginWrite(s->seq);
  put(s->module, a.module);
  put(s->action, a.action);
  put(s->clientInfo, a.clientInfo);
  put(s->clientId, a.clientIdentifier);
  put(s->schema, a.schema);
  endWrite(s->seq);
}

void SessionRegistry::noteWait(int sid, int64_t objectId, int blockerSid) {
  Slot* s = map_->slot(sid);
  if (!s) return;
  if (!objectId) blockerSid = 0;
  if (s->waitObject == objectId && s->blockerSid == blockerSid) return;  // the same wait goes on
  beginWrite(s->seq);
  s->waitObject = objectId;
  s->blockerSid = blockerSid;
  s->waitSince = monotonicMillis();
  endWrite(s->seq);
}

bool SessionRegistry::breaksDeadlock(int sid) const {
  struct Waiter {
    int sid;
    int64_t since;
  };
  std::vector<Waiter> chain;
  int cur = sid;
  while (chain.size() < static_cast<size_t>(kSlots)) {
    Slot* s = map_->slot(cur);
    if (!s || s->state.load(std::memory_order_acquire) != 1) return false;
    int blocker = 0;
    int64_t object = 0, since = 0;
    for (int attempt = 0; attempt < 1000; ++attempt) {
      uint32_t before = s->seq.load(std::memory_order_acquire);
      blocker = s->blockerSid;
      object = s->waitObject;
      since = s->waitSince;
      std::atomic_thread_fence(std::memory_order_acquire);
      if (!(before & 1) && s->seq.load(std::memory_order_relaxed) == before) break;
    }
    if (!object || !blocker) return false;
    chain.push_back({cur, since});
    cur = blocker;
    if (cur == sid) break;
    for (const Waiter& w : chain)
      if (w.sid == cur) return false;  // a cycle of others: one of them breaks it
  }
  if (cur != sid) return false;
  // the session that has waited longest gives way, as Oracle's longest
  // waiter is the first to look for a deadlock
  const Waiter* victim = &chain[0];
  for (const Waiter& w : chain)
    if (w.since < victim->since || (w.since == victim->since && w.sid < victim->sid)) victim = &w;
  return victim->sid == sid;
}

void SessionRegistry::setSqlTrace(int sid, bool on) {
  if (Slot* s = map_->slot(sid); s && s->state.load() == 1) s->sqlTrace.store(on ? 1 : 0);
}

bool SessionRegistry::kill(int sid, int serial) {
  Mapping::FileLock lock(*map_->file);
  Slot* s = map_->slot(sid);
  if (!s || s->state.load() != 1 || s->serial != serial) return false;
  s->killedSerial.store(serial, std::memory_order_release);
  return true;
}

bool SessionRegistry::killed(int sid, int serial) const {
  Slot* s = map_->slot(sid);
  return !s || s->state.load(std::memory_order_acquire) != 1 || s->serial != serial ||
         s->killedSerial.load(std::memory_order_acquire) == serial;
}

bool SessionRegistry::owner(int sid, int64_t& pid, std::string& token) const {
  Slot* s = map_->slot(sid);
  if (!s || s->state.load(std::memory_order_acquire) != 1) return false;
  Slot copy;
  readStable(*s, copy, s->seq);
  pid = copy.pid;
  token = get(copy.token);
  return true;
}

std::vector<std::pair<int, int>> SessionRegistry::entries() const {
  std::vector<std::pair<int, int>> r;
  for (int i = 0; i < kSlots; ++i) {
    const Slot& s = map_->slots[i];
    if (s.state.load(std::memory_order_acquire) == 1) r.emplace_back(kFirstSid + i, s.serial);
  }
  return r;
}

std::vector<SessionRow> SessionRegistry::sessions() const {
  std::vector<SessionRow> rows;
  auto copy = std::make_unique<Slot>();
  for (int i = 0; i < kSlots; ++i) {
    const Slot& s = map_->slots[i];
    if (s.state.load(std::memory_order_acquire) != 1) continue;
    readStable(s, *copy, s.seq);
    const Slot& c = *copy;
    SessionRow r;
    r.sid = c.sid;
    r.serial = c.serial;
    r.audsid = c.audsid;
    r.userId = c.userId;
    r.user = get(c.user);
    r.schema = c.schema[0] ? get(c.schema) : r.user;
    r.osUser = get(c.osUser);
    r.machine = get(c.machine);
    r.terminal = get(c.terminal);
    r.program = get(c.program);
    r.pid = c.pid;
    r.token = get(c.token);
    bool killed = s.killedSerial.load() == c.serial;
    r.status = killed ? "KILLED" : c.waitObject || s.inCall.load() ? "ACTIVE" : "INACTIVE";
    r.logonTime = c.logonTime;
    r.lastCall = c.lastCall;
    r.module = get(c.module);
    r.action = get(c.action);
    r.clientInfo = get(c.clientInfo);
    r.clientIdentifier = get(c.clientId);
    r.sqlTrace = s.sqlTrace.load() != 0;
    r.sqlHash = c.sqlHash;
    r.prevHash = c.prevHash;
    r.sqlText = get(c.texts[c.current & 1]);
    r.prevSqlText = get(c.texts[(c.current & 1) ^ 1]);
    r.waitObject = c.waitObject;
    r.blockerSid = c.blockerSid;
    r.cursors.assign(c.cursors, c.cursors + std::min<uint32_t>(c.cursorCount, kCursorsKept));
    rows.push_back(std::move(r));
  }
  return rows;
}

int SessionRegistry::readSqlArea(int from, std::optional<uint32_t> hash, SqlAreaRow& row) const {
  const int n = hash ? kProbes : kSqlEntries;
  for (int p = from; p < n; ++p) {
    const SqlEntry& e = map_->sql[hash ? (*hash + static_cast<uint32_t>(p)) % kSqlEntries : p];
    uint32_t key = e.key.load(std::memory_order_acquire);
    if (key == 0 || (hash && key != (*hash | 0x80000000u))) continue;
    // As readStable, but each text is copied only up to its end: a scan
    // of the whole area would otherwise copy a kilobyte per statement.
    uint64_t at = 0;
    bool held = false;
    for (int attempt = 0;; ++attempt) {
      const uint32_t before = e.seq.load(std::memory_order_acquire);
      if ((before & 1) && attempt < 1000) {
        sched_yield();
        continue;
      }
      row.firstLoad = e.firstLoad;
      row.parsingUser = e.parsingUser;
      at = e.textAt.load(std::memory_order_relaxed);
      EntryTexts texts;
      held = map_->view(e, key, at, texts);
      if (held) {
        row.text.assign(texts.text);
        row.module.assign(texts.module);
        row.action.assign(texts.action);
      }
      std::atomic_thread_fence(std::memory_order_acquire);
      if (attempt >= 1000 || e.seq.load(std::memory_order_relaxed) == before) break;
    }
    // a statement whose text a later one took the place of has aged out
    if (!held || !map_->whole(at)) continue;
    row.hash = key & 0x7fffffffu;
    row.lastActive = e.lastActive.load();
    row.executions = row.parseCalls = e.executions.load();
    return p + 1;
  }
  return -1;
}

std::vector<SqlAreaRow> SessionRegistry::sqlArea(std::optional<uint32_t> hash) const {
  std::vector<SqlAreaRow> rows;
  SqlAreaRow r;
  for (int p = 0; (p = readSqlArea(p, hash, r)) >= 0;) rows.push_back(r);
  return rows;
}

std::vector<BindCaptureRow> SessionRegistry::bindCapture(std::optional<uint32_t> hash) const {
  std::vector<BindCaptureRow> rows;
  auto copy = std::make_unique<BindEntry>();
  const int n = hash ? kProbes : kBindEntries;
  for (int p = 0; p < n; ++p) {
    const BindEntry& e = map_->binds[hash ? (*hash + static_cast<uint32_t>(p)) % kBindEntries : p];
    uint32_t key = e.key.load(std::memory_order_acquire);
    if (key == 0 || (hash && key != (*hash | 0x80000000u))) continue;
    readStable(e, *copy, e.seq);
    for (uint32_t b = 0; b < std::min<uint32_t>(copy->count, kBindsKept); ++b) {
      BindCaptureRow r;
      r.hash = key & 0x7fffffffu;
      r.captured = copy->captured;
      r.bind.position = copy->binds[b].position;
      r.bind.name = get(copy->binds[b].name);
      r.bind.datatype = get(copy->binds[b].datatype);
      r.bind.value = get(copy->binds[b].value);
      rows.push_back(std::move(r));
    }
  }
  return rows;
}

}  // namespace tarvik::server
