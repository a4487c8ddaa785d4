#pragma once
// Hashes of the engine's own tables (the lock file's, a transaction's
// pending keys): a 64-bit finalizer that spreads every bit of its input, and
// FNV-1a over bytes. The lock file's places depend on them: every process
// of a build must hash alike.

#include <cstdint>
#include <string_view>

namespace tarvik::server {

inline uint64_t mixBits(uint64_t x) {
  x ^= x >> 33;
  x *= 0xff51afd7ed558ccdull;
  x ^= x >> 33;
  x *= 0xc4ceb9fe1a85ec53ull;
  x ^= x >> 33;
  return x;
}

constexpr uint64_t kBytesHashPrime = 0x100000001b3ull;

// `h`: a hash to go on from.
inline uint64_t bytesHash(std::string_view s, uint64_t h = 0xcbf29ce484222325ull) {
  for (unsigned char c : s) h = (h ^ c) * kBytesHashPrime;
  return h;
}

}  // namespace tarvik::server
