#include "server/engine/server_clock.h"

#include <sqlite3.h>

#include <atomic>
#include <mutex>

namespace tarvik::server {

namespace {

std::atomic<int64_t> gOffsetMs{0};

sqlite3_vfs gBase;   // the default VFS as SQLite made it
sqlite3_vfs gClock;  // the same, with the server's time

int currentTimeInt64(sqlite3_vfs*, sqlite3_int64* now) {
  const int rc = gBase.xCurrentTimeInt64(&gBase, now);
  *now += gOffsetMs.load(std::memory_order_relaxed);
  return rc;
}

int currentTime(sqlite3_vfs*, double* now) {
  const int rc = gBase.xCurrentTime(&gBase, now);
  *now += static_cast<double>(gOffsetMs.load(std::memory_order_relaxed)) / 86400000.0;
  return rc;
}

}  // namespace

std::chrono::system_clock::time_point serverNow() {
  return std::chrono::system_clock::now() + std::chrono::milliseconds(gOffsetMs.load(std::memory_order_relaxed));
}

std::chrono::steady_clock::time_point serverSteadyNow() {
  return std::chrono::steady_clock::now() + std::chrono::milliseconds(gOffsetMs.load(std::memory_order_relaxed));
}

void advanceServerClock(std::chrono::milliseconds by) {
  if (by.count() > 0) gOffsetMs.fetch_add(by.count(), std::memory_order_relaxed);
}

std::chrono::milliseconds serverClockOffset() { return std::chrono::milliseconds(gOffsetMs.load()); }

void installServerClock() {
  static std::once_flag once;
  std::call_once(once, [] {
    sqlite3_vfs* base = sqlite3_vfs_find(nullptr);
    // a VFS too old to tell the time in milliseconds keeps its own
    if (!base || base->iVersion < 2 || !base->xCurrentTimeInt64) return;
    gBase = *base;
    gClock = *base;
    gClock.zName = "tarvik-clock";
    gClock.xCurrentTimeInt64 = currentTimeInt64;
    gClock.xCurrentTime = currentTime;
    sqlite3_vfs_register(&gClock, 1);
  });
}

}  // namespace tarvik::server
