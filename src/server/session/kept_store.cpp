#include "server/session/kept_store.h"

#include <atomic>
#include <cstdlib>
#include <string_view>

namespace tarvik::server {

namespace {

// -1: not read from the environment yet
std::atomic<int> gKeptOn{-1};

}  // namespace

bool keptStateOnByDefault() {
  const char* v = std::getenv("TARVIK_KEPT_STATE");
  return !(v && std::string_view(v) == "off");
}

bool keptStateOn() {
  int on = gKeptOn.load(std::memory_order_relaxed);
  if (on < 0) {
    on = keptStateOnByDefault() ? 1 : 0;
    gKeptOn.store(on, std::memory_order_relaxed);
  }
  return on != 0;
}

void setKeptStateOn(bool on) { gKeptOn.store(on ? 1 : 0, std::memory_order_relaxed); }

bool keptUsable(Kept) { return keptStateOn(); }

}  // namespace tarvik::server
