#include "core/frmmenu.h"

#include <QCursor>
#include <QMenu>

#include "core/globals.h"

namespace tarvik::core {

namespace {
struct MenuState {
  bool loaded = false;
  std::vector<PopupMenuItem> items;
};
MenuState& state() {
  static MenuState s;
  return s;
}
void ensureLoaded() {
  MenuState& s = state();
  if (s.loaded) return;
  s.items.assign(1, PopupMenuItem{});  // the empty template item 0
  s.loaded = true;
}
}  // namespace

PopupHook& popupHook() {
  static PopupHook hook;
  return hook;
}

std::vector<PopupMenuItem>& frmMenu::mnuPopupMenu() {
  ensureLoaded();
  return state().items;
}

bool frmMenu::IsLoaded() { return state().loaded; }

PopupMenuItem& frmMenu::LoadItem(int index) {
  auto& items = mnuPopupMenu();
  if (index < 1) index = 1;
  if (static_cast<size_t>(index) >= items.size()) items.resize(static_cast<size_t>(index) + 1);
  return items[static_cast<size_t>(index)];
}

void frmMenu::mnuPopupMenu_Click(int index) {
  auto& items = mnuPopupMenu();
  if (index < 0 || static_cast<size_t>(index) >= items.size()) return;
  PopupIndex = static_cast<int16_t>(index);
  PopupChoice = items[static_cast<size_t>(index)].Caption;
}

void frmMenu::PopupMenu(QWidget* owner, const QPoint& globalPos) {
  auto& items = mnuPopupMenu();
  if (PopupHook& hook = popupHook()) {
    std::vector<std::pair<int, QString>> visible;
    for (size_t i = 0; i < items.size(); ++i) {
      if (items[i].Visible) visible.emplace_back(static_cast<int>(i), items[i].Caption);
    }
    if (visible.empty()) return;  // as the real menu, which shows nothing
    const int chosen = hook(visible);
    if (chosen <= 0 || static_cast<size_t>(chosen) >= items.size()) return;
    const PopupMenuItem& item = items[static_cast<size_t>(chosen)];
    if (!item.Visible || item.Caption == QStringLiteral("-")) return;
    mnuPopupMenu_Click(chosen);
    return;
  }
  QMenu menu(owner);
  menu.setTitle(QStringLiteral("Popup Menu"));
  for (size_t i = 0; i < items.size(); ++i) {
    const PopupMenuItem& item = items[i];
    if (!item.Visible) continue;
    if (item.Caption == QStringLiteral("-")) {
      menu.addSeparator();
      continue;
    }
    QAction* action = menu.addAction(item.Caption);
    action->setData(static_cast<int>(i));
  }
  if (menu.actions().isEmpty()) return;
  if (QAction* chosen = menu.exec(globalPos)) mnuPopupMenu_Click(chosen->data().toInt());
}

void frmMenu::Unload() {
  MenuState& s = state();
  s.items.clear();
  s.loaded = false;
  PopupIndex = 0;
}

QString PopupMenuHostAt(QWidget* owner, const QStringList& captions, const QPoint& globalPos) {
  struct UnloadOnExit {
    ~UnloadOnExit() { frmMenu::Unload(); }
  } unload;
  for (int i = 0; i < captions.size(); ++i) {
    PopupMenuItem& item = frmMenu::LoadItem(i + 1);
    item.Caption = captions.at(i);
    item.Visible = true;
  }
  frmMenu::mnuPopupMenu()[0].Visible = false;
  PopupChoice.clear();
  frmMenu::PopupMenu(owner, globalPos);
  return PopupChoice;
}

QString PopupMenuHost(QWidget* owner, const QStringList& captions) {
  return PopupMenuHostAt(owner, captions, QCursor::pos());
}

}  // namespace tarvik::core
