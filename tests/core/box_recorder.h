#pragma once
// Reads the boxes recorded by the ui layer's recorder in core's terms.

#include "core/messages.h"
#include "platform/ui/message_box.h"

namespace tarvik::test {

inline core::BoxIcon iconOf(const ui::MsgBoxCall& call) {
  switch (call.icon()) {
    case ui::vbCritical: return core::BoxIcon::Critical;
    case ui::vbQuestion: return core::BoxIcon::Question;
    case ui::vbExclamation: return core::BoxIcon::Exclamation;
    case ui::vbInformation: return core::BoxIcon::Information;
    default: return core::BoxIcon::None;
  }
}

}  // namespace tarvik::test
