#include "server/session/kept_store.h"

#include <cstdlib>
#include <string_view>

#include "server/engine/shared_locks.h"
#include "server/engine/stored_rows.h"

namespace tarvik::server {

namespace kept_detail {

std::atomic<int> gOn{-1};

bool readEnvironment() {
  const bool on = keptStateOnByDefault();
  gOn.store(on ? 1 : 0, std::memory_order_relaxed);
  return on;
}

}  // namespace kept_detail

bool keptStateOnByDefault() {
  const char* v = std::getenv("TARVIK_KEPT_STATE");
  return !(v && std::string_view(v) == "off");
}

bool readsHold(SharedLocks& locks, const std::vector<TableRead>& reads) {
  if (reads.empty()) return true;
  const uint64_t bumps = locks.generationBumps();
  bool quiet = true;
  for (const TableRead& r : reads) quiet = quiet && r.bumps == bumps;
  if (quiet) return true;
  for (const TableRead& r : reads)
    if (locks.tableGeneration(r.obj) != r.generation) return false;
  return true;
}

void setKeptStateOn(bool on) { kept_detail::gOn.store(on ? 1 : 0, std::memory_order_relaxed); }

}  // namespace tarvik::server
