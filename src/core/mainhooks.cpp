#include "core/mainhooks.h"

namespace tarvik::core {

MainWindowHooks& mainWindowHooks() {
  static MainWindowHooks hooks;
  return hooks;
}

}  // namespace tarvik::core
