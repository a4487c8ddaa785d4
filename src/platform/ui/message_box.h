#pragma once

#include <QString>
#include <functional>
#include <vector>

class QWidget;

namespace tarvik::ui {

// Button and icon flags of a message box, added together.
enum MsgBoxStyle : int {
  vbOKOnly = 0,
  vbOKCancel = 1,
  vbAbortRetryIgnore = 2,
  vbYesNoCancel = 3,
  vbYesNo = 4,
  vbRetryCancel = 5,
  vbCritical = 16,
  vbQuestion = 32,
  vbExclamation = 48,
  vbInformation = 64,
  vbDefaultButton1 = 0,
  vbDefaultButton2 = 256,
  vbDefaultButton3 = 512,
};

// The button pressed.
enum MsgBoxResult : int { vbOK = 1, vbCancel = 2, vbAbort = 3, vbRetry = 4, vbIgnore = 5, vbYes = 6, vbNo = 7 };

// One box as asked for: the text exactly as passed (CR LF included), the
// flags and the title.
struct MsgBoxCall {
  QString prompt;
  int style = vbOKOnly;
  QString title;
  int buttons() const { return style & 0x7; }
  int icon() const { return style & 0x70; }
  // The answer of the default button (Enter).
  int defaultResult() const;
};

// Shows a modal box and returns the button pressed. An empty title gives the
// application's title ("Tarvik"). CR LF and lone CR show as line breaks;
// trailing blanks are kept.
int MsgBox(const QString& prompt, int style = vbOKOnly, const QString& title = QString());

// Everything MsgBox shows goes through a handler; tests replace it.
using MsgBoxHandler = std::function<int(const MsgBoxCall&)>;
// Installs a handler (an empty one restores the real box); returns the old one.
MsgBoxHandler setMsgBoxHandler(MsgBoxHandler handler);

// For tests: while alive, answers every box instead of the user and records
// it. Answers are taken from the queue in order; with the queue empty a box
// gets its default button. Restores the previous handler when destroyed.
//
//   MsgBoxRecorder boxes;
//   boxes.answer(vbNo);
//   window.close();
//   EXPECT_EQ(boxes.last().title, "확인작업");
class MsgBoxRecorder {
 public:
  MsgBoxRecorder();
  ~MsgBoxRecorder();
  MsgBoxRecorder(const MsgBoxRecorder&) = delete;
  MsgBoxRecorder& operator=(const MsgBoxRecorder&) = delete;

  void answer(int result) { answers_.push_back(result); }
  const std::vector<MsgBoxCall>& calls() const { return calls_; }
  int count() const { return int(calls_.size()); }
  // The last box shown; throws PlatformError when none was.
  const MsgBoxCall& last() const;
  void clear() { calls_.clear(); }

 private:
  std::vector<MsgBoxCall> calls_;
  std::vector<int> answers_;
  size_t next_ = 0;
  MsgBoxHandler previous_;
};

}  // namespace tarvik::ui
