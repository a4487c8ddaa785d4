#pragma once
// Fields of a file mapped into several processes: texts of fixed size and
// structures one process writes while others copy them (session registry).

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace tarvik::server::shared_fields {

// How much of `v` a field of `cap` bytes takes: cut at a character
// boundary, and at a NUL (readers stop there, and nothing is kept after it).
inline size_t fitted(std::string_view v, size_t cap) {
  size_t n = std::min(v.size(), cap - 1);
  while (n > 0 && n < v.size() && (static_cast<unsigned char>(v[n]) & 0xC0) == 0x80) --n;
  // an empty view may have no data to search
  if (const void* nul = n ? std::memchr(v.data(), 0, n) : nullptr)
    n = static_cast<size_t>(static_cast<const char*>(nul) - v.data());
  return n;
}

// Copies `v` into a field.
template <size_t N>
void put(char (&dst)[N], std::string_view v) {
  const size_t n = fitted(v, N);
  if (n) std::memcpy(dst, v.data(), n);
  // nothing of a longer text before it stays behind in the file
  std::memset(dst + n, 0, N - n);
}

// The same for a field that holds nothing after its text (put() leaves it
// so): only the bytes that change are written.
template <size_t N>
void putAgain(char (&dst)[N], std::string_view v) {
  if (v.empty() && dst[0] == '\0') return;  // no module, action or client info, as before
  const size_t held = strnlen(dst, N);
  const size_t n = fitted(v, N);
  if (n == held && std::memcmp(dst, v.data(), n) == 0) return;
  if (n) std::memcpy(dst, v.data(), n);
  if (held > n) std::memset(dst + n, 0, held - n);
  else dst[n] = '\0';
}

template <size_t N>
std::string get(const char (&src)[N]) {
  return std::string(src, strnlen(src, N));
}

inline void beginWrite(std::atomic<uint32_t>& seq) {
  seq.fetch_add(1, std::memory_order_relaxed);
  std::atomic_thread_fence(std::memory_order_release);
}

inline void endWrite(std::atomic<uint32_t>& seq) { seq.fetch_add(1, std::memory_order_release); }

// A consistent copy of what `seq` guards; a writer that died half way
// leaves `seq` odd, and then a copy as it stands is taken.
template <typename T>
void readStable(const T& from, T& to, const std::atomic<uint32_t>& seq) {
  for (int attempt = 0; attempt < 1000; ++attempt) {
    uint32_t before = seq.load(std::memory_order_acquire);
    if (before & 1) {
      sched_yield();
      continue;
    }
    std::memcpy(static_cast<void*>(&to), static_cast<const void*>(&from), sizeof(T));
    std::atomic_thread_fence(std::memory_order_acquire);
    if (seq.load(std::memory_order_relaxed) == before) return;
  }
  std::memcpy(static_cast<void*>(&to), static_cast<const void*>(&from), sizeof(T));
}

// A short lock between processes; one held far too long belongs to a
// process that died holding it, and is taken over.
class SpinLock {
 public:
  explicit SpinLock(std::atomic<uint32_t>& word) : word_(word) {
    for (int spins = 0;; ++spins) {
      uint32_t free = 0;
      if (word_.compare_exchange_weak(free, 1, std::memory_order_acquire)) return;
      if (spins > 100000) return;
      if (spins > 100) sched_yield();
    }
  }
  ~SpinLock() { word_.store(0, std::memory_order_release); }
  SpinLock(const SpinLock&) = delete;
  SpinLock& operator=(const SpinLock&) = delete;

 private:
  std::atomic<uint32_t>& word_;
};

}  // namespace tarvik::server::shared_fields
