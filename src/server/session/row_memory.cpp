#include "server/session/row_memory.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>

namespace tarvik::server::dml {

namespace {

constexpr size_t kBlockBytes = 64 * 1024;
// a request above this has an allocation of its own
constexpr size_t kLargestPiece = kBlockBytes / 8;
// counted as out while the block is still its thread's current one
constexpr int64_t kCurrent = int64_t{1} << 62;

// The header of a block; each piece carved from it is preceded by a pointer
// to it (null for a piece with an allocation of its own).
struct Block {
  // kCurrent less the pieces given back while the block is current; once
  // retired, the pieces still out. Whoever brings it to 0 frees the block.
  std::atomic<int64_t> out{kCurrent};
  int64_t handed = 0;  // the owning thread's alone
  char* next = nullptr;
  char* end = nullptr;

  char* start() { return reinterpret_cast<char*>(this) + sizeof(Block); }
  // Every piece handed out came back: only its own thread can hand out
  // more, so it starts over, on memory still in the cache (a single-row
  // statement's rows take the same few lines each time).
  void rewindWhenEmpty() {
    if (handed == 0 || out.load(std::memory_order_acquire) != kCurrent - handed) return;
    out.store(kCurrent, std::memory_order_relaxed);
    handed = 0;
    next = start();
  }
};
static_assert(sizeof(Block) % 8 == 0);

void release(Block* b, int64_t n) noexcept {
  if (b->out.fetch_sub(n, std::memory_order_acq_rel) != n) return;
  b->~Block();
  std::free(b);
}

struct Current {
  Block* block = nullptr;

  ~Current() { retire(); }
  void retire() noexcept {
    if (block) release(block, kCurrent - block->handed);
    block = nullptr;
  }
  void renew() {
    retire();
    void* raw = std::malloc(kBlockBytes);
    if (!raw) throw std::bad_alloc();
    block = new (raw) Block;
    block->next = block->start();
    block->end = static_cast<char*>(raw) + kBlockBytes;
  }
};

thread_local Current current;

}  // namespace

// The address sanitizer sees a use after free only of its own allocations.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kOwnAllocations = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kOwnAllocations = true;
#else
constexpr bool kOwnAllocations = false;
#endif
#else
constexpr bool kOwnAllocations = false;
#endif

void* takeRowMemory(size_t bytes) {
  const size_t need = sizeof(Block*) + ((bytes + 7) & ~size_t{7});
  if (kOwnAllocations || need > kLargestPiece) {
    auto* own = static_cast<Block**>(std::malloc(need));
    if (!own) throw std::bad_alloc();
    *own = nullptr;
    return own + 1;
  }
  Current& c = current;
  if (c.block) c.block->rewindWhenEmpty();
  if (!c.block || static_cast<size_t>(c.block->end - c.block->next) < need) c.renew();
  Block* b = c.block;
  auto** piece = reinterpret_cast<Block**>(b->next);
  b->next += need;
  ++b->handed;
  *piece = b;
  return piece + 1;
}

void giveRowMemory(void* p) noexcept {
  if (!p) return;
  Block** piece = static_cast<Block**>(p) - 1;
  if (*piece)
    release(*piece, 1);
  else
    std::free(piece);
}

}  // namespace tarvik::server::dml
