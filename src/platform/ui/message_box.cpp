#include "platform/ui/message_box.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include "platform/ui/platform_error.h"

namespace tarvik::ui {

namespace {

MsgBoxHandler& handler() {
  static MsgBoxHandler h;
  return h;
}

struct ButtonSpec {
  QMessageBox::StandardButton button;
  int result;
};

std::vector<ButtonSpec> buttonsOf(int buttons) {
  switch (buttons) {
    case vbOKCancel: return {{QMessageBox::Ok, vbOK}, {QMessageBox::Cancel, vbCancel}};
    case vbAbortRetryIgnore:
      return {{QMessageBox::Abort, vbAbort}, {QMessageBox::Retry, vbRetry}, {QMessageBox::Ignore, vbIgnore}};
    case vbYesNoCancel: return {{QMessageBox::Yes, vbYes}, {QMessageBox::No, vbNo}, {QMessageBox::Cancel, vbCancel}};
    case vbYesNo: return {{QMessageBox::Yes, vbYes}, {QMessageBox::No, vbNo}};
    case vbRetryCancel: return {{QMessageBox::Retry, vbRetry}, {QMessageBox::Cancel, vbCancel}};
    default: return {{QMessageBox::Ok, vbOK}};
  }
}

int defaultIndex(const MsgBoxCall& call, size_t count) {
  const size_t i = (call.style & vbDefaultButton3) ? 2 : (call.style & vbDefaultButton2) ? 1 : 0;
  return int(std::min(i, count - 1));
}

int showRealBox(const MsgBoxCall& call) {
  QMessageBox box(QApplication::activeWindow());
  box.setWindowTitle(call.title);
  QString text = call.prompt;
  text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  text.replace('\r', '\n');
  box.setTextFormat(Qt::PlainText);
  box.setText(text);
  switch (call.icon()) {
    case vbCritical: box.setIcon(QMessageBox::Critical); break;
    case vbQuestion: box.setIcon(QMessageBox::Question); break;
    case vbExclamation: box.setIcon(QMessageBox::Warning); break;
    case vbInformation: box.setIcon(QMessageBox::Information); break;
    default: box.setIcon(QMessageBox::NoIcon); break;
  }
  const std::vector<ButtonSpec> specs = buttonsOf(call.buttons());
  QMessageBox::StandardButtons all;
  for (const ButtonSpec& s : specs) all |= s.button;
  box.setStandardButtons(all);
  box.setDefaultButton(specs[size_t(defaultIndex(call, specs.size()))].button);
  const int pressed = box.exec();
  for (const ButtonSpec& s : specs)
    if (pressed == s.button) return s.result;
  // Closed from the title bar: Cancel where there is one, else the only button.
  for (const ButtonSpec& s : specs)
    if (s.result == vbCancel) return vbCancel;
  return specs.size() == 1 ? specs[0].result : vbCancel;
}

}  // namespace

int MsgBoxCall::defaultResult() const {
  const std::vector<ButtonSpec> specs = buttonsOf(buttons());
  return specs[size_t(defaultIndex(*this, specs.size()))].result;
}

int MsgBox(const QString& prompt, int style, const QString& title) {
  MsgBoxCall call{prompt, style, title.isEmpty() ? QStringLiteral("Tarvik") : title};
  if (handler()) return handler()(call);
  return showRealBox(call);
}

MsgBoxHandler setMsgBoxHandler(MsgBoxHandler h) {
  MsgBoxHandler old = std::move(handler());
  handler() = std::move(h);
  return old;
}

MsgBoxRecorder::MsgBoxRecorder() {
  previous_ = setMsgBoxHandler([this](const MsgBoxCall& call) {
    calls_.push_back(call);
    if (next_ < answers_.size()) return answers_[next_++];
    return call.defaultResult();
  });
}

MsgBoxRecorder::~MsgBoxRecorder() { setMsgBoxHandler(std::move(previous_)); }

const MsgBoxCall& MsgBoxRecorder::last() const {
  if (calls_.empty()) throw PlatformError(QStringLiteral("no message box was shown"));
  return calls_.back();
}

}  // namespace tarvik::ui
