#include "worksheets/main_commands.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include "core/mainhooks.h"

namespace tarvik::worksheets {

namespace {

struct Holder {
  QPointer<QObject> window;
  MainCommands shown;
};

Holder& holder() {
  static Holder h;
  return h;
}

// Buttons first, then the Session items; only what differs from `shown`
// unless `all`.
void apply(const MainCommands& state, const MainCommands& shown, bool all) {
  const auto& hooks = core::mainWindowHooks();
  struct Command {
    const char* key;
    int item;
    bool on;
    bool was;
  };
  const Command commands[] = {{"execute", 11, state.execute, shown.execute},
                              {"break", 12, state.breakRun, shown.breakRun},
                              {"commit", 13, state.commit, shown.commit},
                              {"rollback", 14, state.commit, shown.commit},
                              {nullptr, 15, state.trace, shown.trace}};
  if (hooks.EnableToolbarButton)
    for (const Command& c : commands)
      if (c.key && (all || c.on != c.was)) hooks.EnableToolbarButton(QString::fromLatin1(c.key), c.on);
  if (hooks.EnableSessionItem)
    for (const Command& c : commands)
      if (all || c.on != c.was) hooks.EnableSessionItem(c.item, c.on);
}

}  // namespace

void TakeMainCommands(const QObject* window, const MainCommands& state) {
  Holder& h = holder();
  h.window = const_cast<QObject*>(window);
  apply(state, h.shown, true);
  h.shown = state;
}

void UpdateMainCommands(const QObject* window, const MainCommands& state) {
  Holder& h = holder();
  if (!window || h.window != window) return;
  apply(state, h.shown, false);
  h.shown = state;
}

void ReleaseMainCommands(const QObject* window) {
  Holder& h = holder();
  if (!window || h.window != window) return;
  h.window = nullptr;
  h.shown = MainCommands{};
  apply(h.shown, h.shown, true);
}

bool HoldsMainCommands(const QObject* window) { return window && holder().window == window; }

}  // namespace tarvik::worksheets
