#include "core/boxhook.h"

namespace tarvik::core {

BoxHook& boxHook() {
  static BoxHook hook;
  return hook;
}

}  // namespace tarvik::core
