#include "server/session/kept_store.h"

#include <cstdlib>
#include <string_view>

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

void setKeptStateOn(bool on) { kept_detail::gOn.store(on ? 1 : 0, std::memory_order_relaxed); }

}  // namespace tarvik::server
