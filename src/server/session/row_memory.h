#pragma once
// Memory for the cells of the rows a DML statement reads and writes. A
// statement of many rows (an INSERT ... SELECT) held one small allocation a
// row; in a heap that earlier work left split, they were scattered through
// it, and freeing them at the statement's end left thousands of separate
// free chunks that the next allocation of another size had the allocator
// sort, one by one (over a millisecond after 100,000 rows). Here the rows
// are carved from blocks of 64 KB, each given back whole once the last row
// in it is freed, so a large statement's rows go back as a few large chunks.

#include <cstddef>
#include <new>

namespace tarvik::server::dml {

// `bytes` at an 8-byte boundary, from the calling thread's current block
// (a larger request has its own allocation); never null (throws
// std::bad_alloc). Any thread may give it back.
void* takeRowMemory(size_t bytes);
void giveRowMemory(void* p) noexcept;

// The allocator of a row's cells: stateless, so rows move, swap and copy
// as with the standard one.
template <class T>
struct RowAllocator {
  static_assert(alignof(T) <= 8, "row memory is aligned to 8 bytes");
  using value_type = T;

  RowAllocator() = default;
  template <class U>
  RowAllocator(const RowAllocator<U>&) noexcept {}

  T* allocate(size_t n) {
    if (n > static_cast<size_t>(-1) / 2 / sizeof(T)) throw std::bad_array_new_length();
    return static_cast<T*>(takeRowMemory(n * sizeof(T)));
  }
  void deallocate(T* p, size_t) noexcept { giveRowMemory(p); }

  template <class U>
  bool operator==(const RowAllocator<U>&) const noexcept {
    return true;
  }
};

}  // namespace tarvik::server::dml
