#pragma once
// What a window does when it is activated, whether it is a top-level window
// or the content of an MDI child (whose frame is what gets activated): the
// stored fonts re-applied when they changed since the window last applied
// them, and its first-activation work, once; and what it does when it loses
// the activation.

#include <QObject>
#include <QPointer>

#include <cstdint>
#include <functional>

class QWidget;

namespace tarvik::core {

class WindowActivation : public QObject {
 public:
  struct Steps {
    std::function<void()> each;   // every activation, first
    std::function<void()> fonts;  // when FontGeneration moved since the last time
    std::function<void()> first;  // the first activation only, last
    std::function<void()> deactivate;  // the window (or its MDI frame) lost the activation
  };
  // With `firstAtShow`, the first show counts as the first activation too:
  // dialogs that some window systems (and offscreen) activate late or never.
  WindowActivation(QWidget* window, Steps steps, bool firstAtShow = false);

  // Runs the steps now, as an activation does.
  void Activate();
  bool FirstActivation() const { return first_; }
  int32_t AppliedFontGeneration() const { return appliedFontGeneration_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void attach();

  QWidget* window_;
  Steps steps_;
  bool firstAtShow_;
  bool first_ = true;
  int32_t appliedFontGeneration_ = 0;
  QPointer<QObject> frame_;
};

}  // namespace tarvik::core
