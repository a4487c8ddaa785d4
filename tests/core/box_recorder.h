#pragma once
// Records every message box a test causes and answers it.

#include <vector>

#include "core/boxhook.h"

namespace tarvik::test {

class BoxRecorder {
 public:
  explicit BoxRecorder(core::BoxAnswer answer = core::BoxAnswer::Ok) {
    core::boxHook() = [this, answer](const core::BoxCall& call) {
      boxes.push_back(call);
      return answer;
    };
  }
  ~BoxRecorder() { core::boxHook() = nullptr; }
  BoxRecorder(const BoxRecorder&) = delete;
  BoxRecorder& operator=(const BoxRecorder&) = delete;

  std::vector<core::BoxCall> boxes;
};

}  // namespace tarvik::test
