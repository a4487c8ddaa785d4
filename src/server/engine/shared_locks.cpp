#include "server/engine/shared_locks.h"

#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>

#include "server/api.h"
#include "server/engine/bit_mix.h"
#include "server/engine/server_clock.h"
#include "server/engine/mapped_file.h"

namespace tarvik::server {

namespace tablelock {

bool compatible(int held, int wanted) {
  if (held == 0) return true;
  switch (wanted) {
    case kRowShare: return held != kExclusive;
    case kRowExclusive: return held == kRowShare || held == kRowExclusive;
    case kShare: return held == kRowShare || held == kShare;
    case kShareRowExclusive: return held == kRowShare;
    default: return false;
  }
}

int combined(int held, int wanted) {
  if (held == kExclusive || wanted == kExclusive) return kExclusive;
  if (held == kShareRowExclusive || wanted == kShareRowExclusive) return kShareRowExclusive;
  // share and row exclusive together are share row exclusive
  if ((held == kShare && wanted == kRowExclusive) || (held == kRowExclusive && wanted == kShare)) return kShareRowExclusive;
  return std::max(held, wanted);
}

}  // namespace tablelock

namespace {

constexpr uint64_t kMagic = 0x32304b434f4c4b54ull;  // "TKLOCK02"
constexpr int kSids = 8192;
constexpr size_t kHeaderBytes = 65536;
constexpr uint32_t kTables = 131072;
constexpr uint32_t kFirstCapacity = 8192;
constexpr size_t kTextBytes = 20;

enum Kind : uint8_t { kFree = 0, kRow = 1, kTable = 2, kKey = 3 };
constexpr uint8_t kWriting = 1;  // a table lock's autocommit statement writes the table now

struct Header {
  uint64_t magic;
  uint32_t capacity;  // entries; the index has twice as many slots
  uint32_t highest;   // entries handed out at least once
  uint32_t freeList;  // a free entry + 1, chained through `next`
  uint32_t damaged;   // a process died holding the mutex: rebuild before use
  uint64_t nextSeq;   // the order entries are taken in (read without the mutex)
  uint64_t commits;   // commits that changed rows of a table
  pthread_mutex_t mutex;
  uint32_t heads[kSids];  // per SID its newest entry + 1, chained through `next`
  uint64_t bumps;         // table generations bumped so far (read without the mutex)
  int64_t lockWaitAt;     // when a connection last asked for the write lock in vain (noteLockWait)
  int32_t lockWaiters;    // threads waiting for the write lock now
  // moves with `commits` and whenever a table lock is marked written by an
  // autocommit statement (read without the mutex): while it stays,
  // changedOrWriter() that found nothing finds nothing again
  uint64_t writeMoves;
};
static_assert(sizeof(Header) <= kHeaderBytes);

// Per table: the row ids handed out, the last commit that changed it and
// its generation (odd while a chunked write may be in flight).
struct TableEntry {
  int64_t obj;  // 0 free
  int64_t highWater;
  uint64_t lastCommit;
  uint64_t generation;
};

// One line of the cache: a transaction's entries fill a page per 64.
struct Entry {
  int64_t obj;
  int64_t id;  // row: its row id; key: a hash of its text; table: 0
  uint64_t seq;
  int64_t since;  // key cut in its text: a second hash of it (a claim shows no age)
  int32_t sid;
  uint32_t next;
  uint8_t kind;
  uint8_t mode;
  uint8_t flags;
  uint8_t textBytes;
  char text[kTextBytes];  // key: "COLS\0KEY", cut
};
static_assert(sizeof(Entry) == 64);

constexpr size_t kTablesAt = kHeaderBytes;
constexpr size_t kFixedBytes = kTablesAt + sizeof(TableEntry) * kTables;
static_assert(kFixedBytes % 4096 == 0);

size_t dataBytes(uint32_t capacity) {
  size_t bytes = sizeof(Entry) * capacity + sizeof(uint32_t) * 2 * capacity;
  return (bytes + 4095) / 4096 * 4096;
}

uint64_t hashOf(uint32_t kind, int64_t obj, int64_t id) {
  return mixBits(static_cast<uint64_t>(obj) * 4 + kind) ^ mixBits(static_cast<uint64_t>(id) + 0x9e3779b97f4a7c15ull);
}

uint64_t textHash(std::string_view a, std::string_view b) {
  return bytesHash(b, (bytesHash(a) ^ 0xff) * kBytesHashPrime);
}

// A second hash of the same text by other means (eight bytes a step): a
// key longer than an entry keeps is told apart by both, 128 bits.
uint64_t wordsHash(std::string_view s, uint64_t h) {
  size_t i = 0;
  for (; i + 8 <= s.size(); i += 8) {
    uint64_t w;
    std::memcpy(&w, s.data() + i, 8);
    h = mixBits(h ^ w);
  }
  uint64_t tail = 0;
  if (i < s.size()) std::memcpy(&tail, s.data() + i, s.size() - i);
  return mixBits(h ^ tail ^ (static_cast<uint64_t>(s.size()) << 56));
}

uint64_t otherTextHash(std::string_view a, std::string_view b) {
  return wordsHash(b, wordsHash(a, 0x243f6a8885a308d3ull) + 1);
}

// the server's clock, which SQL's 'now' follows too
int64_t now() { return std::chrono::duration_cast<std::chrono::seconds>(serverNow().time_since_epoch()).count(); }

}  // namespace

struct SharedLocks::Mapping {
  std::unique_ptr<MappedFile> file;
  Header* header = nullptr;
  TableEntry* tables = nullptr;
  void* data = MAP_FAILED;
  uint32_t capacity = 0;  // what `data` maps
  Entry* entries = nullptr;
  uint32_t* index = nullptr;

  ~Mapping() {
    if (data != MAP_FAILED) munmap(data, dataBytes(capacity));
  }

  // Maps the entries as the file holds them now (another process may have grown it).
  void remap() {
    if (data != MAP_FAILED && capacity == header->capacity) return;
    if (data != MAP_FAILED && header->capacity > capacity) {
      // Grown: the mapping is extended over the file's next bytes, keeping
      // the pages already mapped; a new mapping took a fault again on
      // every page touched before (a shared file page's first store is a
      // costly fault), and a large transaction grows the file twice.
      void* grown = mremap(data, dataBytes(capacity), dataBytes(header->capacity), MREMAP_MAYMOVE);
      if (grown != MAP_FAILED) {
        data = grown;
        capacity = header->capacity;
        entries = static_cast<Entry*>(data);
        index = reinterpret_cast<uint32_t*>(static_cast<char*>(data) + sizeof(Entry) * capacity);
        return;
      }
    }
    if (data != MAP_FAILED) munmap(data, dataBytes(capacity));
    capacity = header->capacity;
    data = mmap(nullptr, dataBytes(capacity), PROT_READ | PROT_WRITE, MAP_SHARED, file->fd(),
                static_cast<off_t>(kFixedBytes));
    if (data == MAP_FAILED) {
      capacity = 0;
      throw OraError(1034, "ORACLE not available");
    }
    entries = static_cast<Entry*>(data);
    index = reinterpret_cast<uint32_t*>(static_cast<char*>(data) + sizeof(Entry) * capacity);
  }

  size_t mask() const { return 2 * static_cast<size_t>(capacity) - 1; }
  size_t home(const Entry& e) const { return hashOf(e.kind, e.obj, e.id) & mask(); }

  void addToIndex(uint32_t e) {
    size_t i = home(entries[e]);
    while (index[i]) i = (i + 1) & mask();
    index[i] = e + 1;
  }

  // Backward-shift deletion: the probe sequences of the others stay whole.
  void removeFromIndex(uint32_t e) {
    size_t p = home(entries[e]);
    while (index[p] != e + 1) {
      if (!index[p]) return;
      p = (p + 1) & mask();
    }
    for (size_t j = p;;) {
      j = (j + 1) & mask();
      if (!index[j]) break;
      const size_t k = home(entries[index[j] - 1]);
      const bool stays = p <= j ? (p < k && k <= j) : (p < k || k <= j);
      if (stays) continue;
      index[p] = index[j];
      p = j;
    }
    index[p] = 0;
  }

  // Every entry the index finds under (kind, obj, id), until `visit` says stop.
  template <typename Visit>
  void each(uint32_t kind, int64_t obj, int64_t id, Visit visit) {
    for (size_t i = hashOf(kind, obj, id) & mask(); index[i]; i = (i + 1) & mask()) {
      Entry& e = entries[index[i] - 1];
      if (e.kind == kind && e.obj == obj && e.id == id && !visit(e)) return;
    }
  }

  // `since`: when it was taken; a key's second hash.
  Entry* add(uint8_t kind, int sid, int64_t obj, int64_t id, int mode, int64_t since) {
    if (sid <= 0 || sid >= kSids) throw OraError(18, "maximum number of sessions exceeded");
    if (!header->freeList && header->highest == header->capacity) grow();
    uint32_t e;
    if (header->freeList) {
      e = header->freeList - 1;
      header->freeList = entries[e].next;
    } else {
      e = header->highest++;
    }
    Entry& x = entries[e];
    x.sid = sid;
    x.obj = obj;
    x.id = id;
    x.seq = std::atomic_ref<uint64_t>(header->nextSeq).fetch_add(1, std::memory_order_release) + 1;
    x.since = since;
    x.mode = static_cast<uint8_t>(mode);
    x.flags = 0;
    x.textBytes = 0;
    x.next = header->heads[sid];
    x.kind = kind;  // last: a process that dies before leaves the entry free
    header->heads[sid] = e + 1;
    addToIndex(e);
    return &x;
  }

  void release(uint32_t e) {
    removeFromIndex(e);
    entries[e].kind = kFree;
    entries[e].next = header->freeList;
    header->freeList = e + 1;
  }

  // Lets go of the entries of `sid` taken after `mark` (its chain's newest
  // first). Many of them (a large transaction's row locks) leave the index
  // in one pass over it, a few instructions a slot and an entry in use,
  // where each entry's own removal with its shifts took about 68.
  void releaseAfter(int sid, uint64_t mark) {
    uint32_t& head = header->heads[sid];
    const size_t many = (4 * size_t(capacity) + 5 * size_t(header->highest)) / 24;
    size_t n = 0;
    for (uint32_t e = head; e && n < many && entries[e - 1].seq > mark; e = entries[e - 1].next) ++n;
    const bool bulk = n > 0 && n >= many;
    while (head && entries[head - 1].seq > mark) {
      const uint32_t e = head - 1;
      head = entries[e].next;
      if (!bulk) {
        release(e);
        continue;
      }
      entries[e].kind = kFree;
      entries[e].next = header->freeList;
      header->freeList = e + 1;
    }
    if (bulk) dropFreedFromIndex();
  }

  // From an empty slot round the whole index: each entry still used goes
  // again to the first empty slot from its home, the freed ones go. Those
  // of one key keep their order.
  void dropFreedFromIndex() {
    uint32_t* const slots = index;
    const size_t end = mask() + 1;
    size_t start = 0;
    while (slots[start]) ++start;
    const auto again = [&](size_t j) {
      const uint32_t x = slots[j];
      slots[j] = 0;
      if (entries[x - 1].kind != kFree) addToIndex(x - 1);
    };
    for (size_t j = start + 1; j < end; ++j)
      if (slots[j]) again(j);
    for (size_t j = 0; j < start; ++j)
      if (slots[j]) again(j);
  }

  void grow() {
    const uint32_t next = header->capacity * 2;
    if (ftruncate(file->fd(), static_cast<off_t>(kFixedBytes + dataBytes(next))) != 0)
      throw OraError(1034, "ORACLE not available");
    header->capacity = next;
    remap();
    // the entries, their chains and the free list stay where they were:
    // only the index, now after more entries and twice as long, is made again
    std::memset(index, 0, sizeof(uint32_t) * 2 * capacity);
    for (uint32_t e = 0; e < header->highest; ++e)
      if (entries[e].kind != kFree) addToIndex(e);
  }

  // The entries are the truth: the index, the chains and the free list are
  // made again from them (after a process died holding the lock part way
  // through a change).
  void rebuild() {
    noteWriteMove();  // whatever a dead process left half done
    std::memset(index, 0, sizeof(uint32_t) * 2 * capacity);
    std::memset(header->heads, 0, sizeof header->heads);
    header->freeList = 0;
    if (header->highest > capacity) header->highest = capacity;
    std::vector<uint32_t> used;
    for (uint32_t e = header->highest; e-- > 0;) {
      if (entries[e].kind == kFree || entries[e].sid <= 0 || entries[e].sid >= kSids) {
        entries[e].kind = kFree;
        entries[e].next = header->freeList;
        header->freeList = e + 1;
      } else {
        used.push_back(e);
      }
    }
    std::sort(used.begin(), used.end(), [&](uint32_t a, uint32_t b) { return entries[a].seq < entries[b].seq; });
    for (uint32_t e : used) {
      entries[e].next = header->heads[entries[e].sid];
      header->heads[entries[e].sid] = e + 1;
      addToIndex(e);
    }
  }

  // The row locks of `rowids` (with `take`; else only looks): the first
  // holder that is not `sid`.
  int lockRows(int64_t objectId, const std::vector<int64_t>& rowids, int sid, bool take) {
    for (int64_t rid : rowids) {
      int holder = 0;
      each(kRow, objectId, rid, [&](Entry& e) {
        holder = e.sid;
        return false;
      });
      if (holder && holder != sid) return holder;
      if (!holder && take) add(kRow, sid, objectId, rid, tablelock::kExclusive, now());
    }
    return 0;
  }

  // The table lock; the holder whose mode keeps `mode` out.
  int takeTable(int64_t objectId, int sid, int mode, int& raisedFrom, bool writing) {
    raisedFrom = -1;
    int blocker = 0;
    Entry* own = nullptr;
    each(kTable, objectId, 0, [&](Entry& e) {
      if (e.sid == sid) own = &e;
      else if (!tablelock::compatible(e.mode, mode)) blocker = e.sid;
      return !blocker;
    });
    if (blocker) return blocker;
    if (writing) noteWriteMove();
    if (!own) {
      add(kTable, sid, objectId, 0, mode, now())->flags = writing ? kWriting : 0;
      return 0;
    }
    if (writing) own->flags |= kWriting;
    const int raised = tablelock::combined(own->mode, mode);
    if (raised != own->mode) {
      raisedFrom = own->mode;
      own->mode = static_cast<uint8_t>(raised);
    }
    return 0;
  }

  void noteWriteMove() { std::atomic_ref<uint64_t>(header->writeMoves).fetch_add(1, std::memory_order_release); }

  TableEntry* table(int64_t obj, bool make) {
    for (uint32_t p = 0; p < kTables; ++p) {
      TableEntry& t = tables[(mixBits(static_cast<uint64_t>(obj)) + p) % kTables];
      if (t.obj == obj) return &t;
      if (t.obj == 0) {
        if (!make) return nullptr;
        t = TableEntry{obj, 0, 0, 0};
        return &t;
      }
    }
    return nullptr;
  }
};

class SharedLocks::Guard {
 public:
  explicit Guard(Mapping& m) : m_(m) {
    const int rc = pthread_mutex_lock(&m.header->mutex);
    if (rc != 0 && rc != EOWNERDEAD) throw OraError(1034, "ORACLE not available");
    if (rc == EOWNERDEAD) {
      // usable again at once; whoever holds it next rebuilds until one succeeds
      m.header->damaged = 1;
      pthread_mutex_consistent(&m.header->mutex);
    }
    try {
      m.remap();
      if (m.header->damaged) {
        m.rebuild();
        m.header->damaged = 0;
      }
    } catch (...) {
      pthread_mutex_unlock(&m.header->mutex);
      throw;
    }
  }
  ~Guard() { pthread_mutex_unlock(&m_.header->mutex); }
  Guard(const Guard&) = delete;
  Guard& operator=(const Guard&) = delete;

 private:
  Mapping& m_;
};

namespace {

OnePerFile<SharedLocks> gLockFiles;

std::string lockFilePath(const std::string& databasePath) { return besideDatabase(databasePath, "-locks"); }

}  // namespace

std::shared_ptr<SharedLocks> SharedLocks::open(const std::string& databasePath) {
  const std::string path = lockFilePath(databasePath);
  return gLockFiles.get(path, [&] {
    auto m = std::make_unique<Mapping>();
    m->file = std::make_unique<MappedFile>(
        path, kFixedBytes,
        [](void* base) {
          const Header& h = *static_cast<const Header*>(base);
          return h.magic == kMagic && h.capacity >= kFirstCapacity;
        },
        [](void* base, int fd) {
          std::memset(base, 0, kFixedBytes);
          Header& h = *static_cast<Header*>(base);
          pthread_mutexattr_t attr;
          pthread_mutexattr_init(&attr);
          pthread_mutexattr_setpshared(&attr, PTHREAD_PROCESS_SHARED);
          pthread_mutexattr_setrobust(&attr, PTHREAD_MUTEX_ROBUST);
          pthread_mutex_init(&h.mutex, &attr);
          pthread_mutexattr_destroy(&attr);
          h.capacity = kFirstCapacity;
          // the entries and their index start empty, whatever an earlier layout left there
          if (ftruncate(fd, static_cast<off_t>(kFixedBytes)) != 0 ||
              ftruncate(fd, static_cast<off_t>(kFixedBytes + dataBytes(kFirstCapacity))) != 0)
            throw OraError(1034, "ORACLE not available");
          h.magic = kMagic;
        });
    m->header = static_cast<Header*>(m->file->base());
    m->tables = reinterpret_cast<TableEntry*>(static_cast<char*>(m->file->base()) + kTablesAt);
    return std::shared_ptr<SharedLocks>(new SharedLocks(std::move(m)));
  });
}

std::shared_ptr<SharedLocks> SharedLocks::find(const std::string& databasePath) {
  if (databasePath.empty()) return nullptr;
  return gLockFiles.find(lockFilePath(databasePath), [&] { return open(databasePath); });
}

SharedLocks::SharedLocks(std::unique_ptr<Mapping> m) : map_(std::move(m)) {}
SharedLocks::~SharedLocks() = default;

// One word of the header, which stays mapped where it is: no lock. Entries
// this session takes after it were numbered after it, others' don't matter.
uint64_t SharedLocks::mark() { return std::atomic_ref<uint64_t>(map_->header->nextSeq).load(std::memory_order_acquire); }

void SharedLocks::undo(int sid, uint64_t mark, const std::vector<std::pair<int64_t, int>>& raised) {
  if (sid <= 0 || sid >= kSids) return;
  Guard g(*map_);
  Mapping& m = *map_;
  m.releaseAfter(sid, mark);
  for (auto it = raised.rbegin(); it != raised.rend(); ++it)
    m.each(kTable, it->first, 0, [&, mode = it->second](Entry& e) {
      if (e.sid != sid) return true;
      e.mode = static_cast<uint8_t>(mode);
      return false;
    });
}

void SharedLocks::dropAll(int sid) {
  if (sid <= 0 || sid >= kSids) return;
  Guard g(*map_);
  // every entry's seq is above 0
  map_->releaseAfter(sid, 0);
}

int SharedLocks::lockRows(int64_t objectId, const std::vector<int64_t>& rowids, int sid, bool take) {
  Guard g(*map_);
  return map_->lockRows(objectId, rowids, sid, take);
}

int SharedLocks::takeTable(int64_t objectId, int sid, int mode, int& raisedFrom, bool writing) {
  raisedFrom = -1;
  Guard g(*map_);
  return map_->takeTable(objectId, sid, mode, raisedFrom, writing);
}

int SharedLocks::takeTableAndRows(int64_t objectId, int sid, int mode, int& raisedFrom, bool writing,
                                  const std::vector<int64_t>& rowids, bool take) {
  raisedFrom = -1;
  Guard g(*map_);
  if (int holder = map_->takeTable(objectId, sid, mode, raisedFrom, writing)) return holder;
  return map_->lockRows(objectId, rowids, sid, take);
}

bool SharedLocks::lockedByOthers(int64_t objectId, int sid) {
  Guard g(*map_);
  bool other = false;
  // whoever holds rows of a table holds a lock on the table too
  map_->each(kTable, objectId, 0, [&](Entry& e) {
    other = e.sid != sid;
    return !other;
  });
  return other;
}

int SharedLocks::claimKey(int64_t objectId, std::string_view cols, std::string_view key, int sid, bool check,
                          bool note) {
  const int64_t id = static_cast<int64_t>(textHash(cols, key));
  // the entry's text "COLS\0KEY", cut, compared and copied in its pieces
  const size_t colsBytes = std::min(cols.size(), kTextBytes);
  const size_t keyBytes = cols.size() < kTextBytes ? std::min(key.size(), kTextBytes - cols.size() - 1) : 0;
  const size_t bytes = std::min(cols.size() + 1 + key.size(), kTextBytes);
  // a text kept whole is compared whole; a cut one by a second hash too
  const int64_t id2 = cols.size() + 1 + key.size() > kTextBytes ? static_cast<int64_t>(otherTextHash(cols, key)) : 0;
  auto sameText = [&](const Entry& e) {
    return e.since == id2 && e.textBytes == bytes && std::memcmp(e.text, cols.data(), colsBytes) == 0 &&
           (colsBytes == kTextBytes || (e.text[colsBytes] == '\0' && std::memcmp(e.text + colsBytes + 1, key.data(), keyBytes) == 0));
  };
  Guard g(*map_);
  Mapping& m = *map_;
  int other = 0;
  bool mine = false;
  m.each(kKey, objectId, id, [&](Entry& e) {
    if (!sameText(e)) return true;
    if (e.sid == sid) mine = true;
    else if (check) other = e.sid;
    return !other;
  });
  if (other) return other;
  if (note && !mine) {
    Entry* e = m.add(kKey, sid, objectId, id, 0, id2);
    std::memcpy(e->text, cols.data(), colsBytes);
    if (colsBytes < kTextBytes) {
      e->text[colsBytes] = '\0';
      std::memcpy(e->text + colsBytes + 1, key.data(), keyBytes);
    }
    e->textBytes = static_cast<uint8_t>(bytes);
  }
  return 0;
}

int64_t SharedLocks::allocateRowids(int64_t objectId, int64_t committedMax, int64_t n) {
  Guard g(*map_);
  TableEntry* t = map_->table(objectId, true);
  const int64_t first = std::max(committedMax, t ? t->highWater : 0) + 1;
  if (t) t->highWater = first + n - 1;
  return first;
}

void SharedLocks::forgetTable(int64_t objectId) {
  Guard g(*map_);
  Mapping& m = *map_;
  // backward shift, as in the entries' index
  uint32_t p = 0;
  for (; p < kTables; ++p) {
    const TableEntry& t = m.tables[(mixBits(static_cast<uint64_t>(objectId)) + p) % kTables];
    if (t.obj == 0) return;
    if (t.obj == objectId) break;
  }
  if (p == kTables) return;
  uint32_t hole = static_cast<uint32_t>((mixBits(static_cast<uint64_t>(objectId)) + p) % kTables);
  for (uint32_t j = hole;;) {
    j = (j + 1) % kTables;
    if (m.tables[j].obj == 0) break;
    const uint32_t k = static_cast<uint32_t>(mixBits(static_cast<uint64_t>(m.tables[j].obj)) % kTables);
    const bool stays = hole <= j ? (hole < k && k <= j) : (hole < k || k <= j);
    if (stays) continue;
    m.tables[hole] = m.tables[j];
    hole = j;
  }
  m.tables[hole] = TableEntry{0, 0, 0, 0};
}

uint64_t SharedLocks::tableGeneration(int64_t objectId) {
  Guard g(*map_);
  const TableEntry* t = map_->table(objectId, false);
  return t ? t->generation : 0;
}

uint64_t SharedLocks::bumpTableGeneration(int64_t objectId) {
  Guard g(*map_);
  TableEntry* t = map_->table(objectId, true);
  if (!t) throw OraError(1034, "ORACLE not available");
  std::atomic_ref<uint64_t>(map_->header->bumps).fetch_add(1, std::memory_order_release);
  return ++t->generation;
}

bool SharedLocks::advanceTableGeneration(int64_t objectId, uint64_t from) {
  Guard g(*map_);
  TableEntry* t = map_->table(objectId, true);
  if (!t) throw OraError(1034, "ORACLE not available");
  if (t->generation != from) return false;
  std::atomic_ref<uint64_t>(map_->header->bumps).fetch_add(1, std::memory_order_release);
  ++t->generation;
  return true;
}

uint64_t SharedLocks::generationBumps() {
  return std::atomic_ref<uint64_t>(map_->header->bumps).load(std::memory_order_acquire);
}

namespace {

// The lock file this thread counts itself a waiter in, kept alive until
// the count goes; a thread that ends waiting takes its count away.
struct LockWait {
  std::shared_ptr<SharedLocks> in;
  ~LockWait() { endLockWait(); }
};
thread_local LockWait tLockWait;

}  // namespace

// Counted before the time is noted: a writer that sees a try after its own
// lock sees the count too.
void SharedLocks::noteLockWait() {
  if (tLockWait.in.get() != this) {
    endLockWait();
    std::atomic_ref<int32_t>(map_->header->lockWaiters).fetch_add(1, std::memory_order_seq_cst);
    tLockWait.in = shared_from_this();
  }
  const int64_t now = std::chrono::steady_clock::now().time_since_epoch().count();
  std::atomic_ref<int64_t>(map_->header->lockWaitAt).store(now, std::memory_order_seq_cst);
}

int64_t SharedLocks::lastLockWait() {
  return std::atomic_ref<int64_t>(map_->header->lockWaitAt).load(std::memory_order_seq_cst);
}

int SharedLocks::lockWaiters() {
  return std::atomic_ref<int32_t>(map_->header->lockWaiters).load(std::memory_order_seq_cst);
}

void SharedLocks::forgetLockWaiters() {
  std::atomic_ref<int32_t>(map_->header->lockWaiters).store(0, std::memory_order_seq_cst);
}

void endLockWait() {
  if (!tLockWait.in) return;
  // never below 0: the counts were forgotten meanwhile
  std::atomic_ref<int32_t> count(tLockWait.in->map_->header->lockWaiters);
  int32_t n = count.load();
  while (n > 0 && !count.compare_exchange_weak(n, n - 1)) {
  }
  tLockWait.in.reset();
}

uint64_t SharedLocks::commits() {
  Guard g(*map_);
  return map_->header->commits;
}

void SharedLocks::committed(const std::set<int64_t>& objectIds, int sid, uint64_t mark) {
  Guard g(*map_);
  Mapping& m = *map_;
  if (!objectIds.empty()) {
    const uint64_t c = ++m.header->commits;
    m.noteWriteMove();
    for (int64_t obj : objectIds)
      if (TableEntry* t = m.table(obj, true)) t->lastCommit = c;
  }
  if (sid > 0 && sid < kSids) m.releaseAfter(sid, mark);
}

bool SharedLocks::changedSince(uint64_t since, const std::set<int64_t>& objectIds) {
  Guard g(*map_);
  return changedUnderLock(since, objectIds);
}

int SharedLocks::writerOf(const std::set<int64_t>& objectIds, int sid) {
  Guard g(*map_);
  return writerUnderLock(objectIds, sid);
}

int SharedLocks::changedOrWriter(const uint64_t* since, const std::set<int64_t>& objectIds, int sid,
                                 uint64_t* movesAt) {
  Guard g(*map_);
  if (movesAt) *movesAt = map_->header->writeMoves;
  if (since && changedUnderLock(*since, objectIds)) return -1;
  return writerUnderLock(objectIds, sid);
}

uint64_t SharedLocks::writeMoves() {
  return std::atomic_ref<uint64_t>(map_->header->writeMoves).load(std::memory_order_acquire);
}

bool SharedLocks::changedUnderLock(uint64_t since, const std::set<int64_t>& objectIds) {
  for (int64_t obj : objectIds)
    if (const TableEntry* t = map_->table(obj, false); t && t->lastCommit > since) return true;
  return false;
}

int SharedLocks::writerUnderLock(const std::set<int64_t>& objectIds, int sid) {
  int writer = 0;
  for (int64_t obj : objectIds)
    map_->each(kTable, obj, 0, [&](Entry& e) {
      if (e.sid != sid && (e.flags & kWriting)) writer = e.sid;
      return !writer;
    });
  return writer;
}

std::vector<LockRow> SharedLocks::locks() {
  Guard g(*map_);
  const Mapping& m = *map_;
  std::vector<LockRow> rows;
  for (uint32_t e = 0; e < m.header->highest; ++e) {
    const Entry& x = m.entries[e];
    if (x.kind != kRow && x.kind != kTable) continue;
    LockRow r;
    r.sid = x.sid;
    r.objectId = x.obj;
    if (x.kind == kRow) r.rowid = x.id;
    r.mode = x.mode;
    r.since = x.since;
    rows.push_back(r);
  }
  return rows;
}

std::vector<KeyClaimRow> SharedLocks::keyClaims() {
  Guard g(*map_);
  const Mapping& m = *map_;
  std::vector<KeyClaimRow> rows;
  for (uint32_t e = 0; e < m.header->highest; ++e) {
    const Entry& x = m.entries[e];
    if (x.kind != kKey) continue;
    const std::string_view text(x.text, std::min<size_t>(x.textBytes, kTextBytes));
    const size_t cut = text.find('\0');
    KeyClaimRow r;
    r.sid = x.sid;
    r.objectId = x.obj;
    r.cols = std::string(text.substr(0, cut));
    if (cut != std::string_view::npos) r.key = std::string(text.substr(cut + 1));
    rows.push_back(std::move(r));
  }
  return rows;
}

std::vector<HighWaterRow> SharedLocks::highWaters(std::optional<int64_t> objectId) {
  Guard g(*map_);
  std::vector<HighWaterRow> rows;
  if (objectId) {
    if (const TableEntry* t = map_->table(*objectId, false); t && t->highWater) rows.push_back({t->obj, t->highWater});
    return rows;
  }
  for (uint32_t i = 0; i < kTables; ++i)
    if (const TableEntry& t = map_->tables[i]; t.obj && t.highWater) rows.push_back({t.obj, t.highWater});
  return rows;
}

}  // namespace tarvik::server
