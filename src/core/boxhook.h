#pragma once
// Test seam of the message boxes: while a hook is set, MsgBox hands it
// the box instead of showing one and returns its answer.

#include <QString>

#include <functional>

#include "core/messages.h"

namespace tarvik::core {

struct BoxCall {
  QString text;
  QString title;
  BoxIcon icon = BoxIcon::None;
  BoxButtons buttons = BoxButtons::Ok;
};

using BoxHook = std::function<BoxAnswer(const BoxCall&)>;
BoxHook& boxHook();

}  // namespace tarvik::core
