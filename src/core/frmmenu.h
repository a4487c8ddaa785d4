#pragma once
// The shared popup menu: one hidden menu whose items callers fill, pop up
// and throw away. The choice comes back in PopupChoice and PopupIndex.

#include <QPoint>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class QWidget;

namespace tarvik::core {

struct PopupMenuItem {
  QString Caption;  // "-" makes a separator
  QString Tag;
  bool Visible = true;
};

class frmMenu {
 public:
  // Items of mnuPopup; item 0 is the empty template, loaded with the menu.
  static std::vector<PopupMenuItem>& mnuPopupMenu();
  static bool IsLoaded();
  // Creates item `index` (1..n) after the existing ones, visible, empty.
  static PopupMenuItem& LoadItem(int index);
  // Pops the menu up at a global position over `owner` and returns once it
  // closed; a choice has then set PopupChoice and PopupIndex.
  static void PopupMenu(QWidget* owner, const QPoint& globalPos);
  // Drops items 1..n and sets PopupIndex to 0.
  static void Unload();
  // The click of item `index`: PopupIndex and PopupChoice.
  static void mnuPopupMenu_Click(int index);
};

// One-shot popup at the mouse pointer: items 1..n with the captions, item 0
// hidden, PopupChoice emptied, the menu shown, frmMenu unloaded. Returns
// PopupChoice (empty when dismissed).
QString PopupMenuHost(QWidget* owner, const QStringList& captions);
// The same at a given global position.
QString PopupMenuHostAt(QWidget* owner, const QStringList& captions, const QPoint& globalPos);

// Test seam: while set, PopupMenu asks the hook instead of showing a menu.
// It gets the visible items' indexes and captions and returns the index to
// click, or 0 to dismiss. Separators are never passed on as a choice.
using PopupHook = std::function<int(const std::vector<std::pair<int, QString>>& visibleItems)>;
PopupHook& popupHook();

}  // namespace tarvik::core
