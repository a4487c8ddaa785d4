#pragma once
// The object popup menu: New, View, Edit, Rename, Drop, Data and Recompile
// on the object an EditorRequest describes. The browser's node popup and
// the object lists (References, Referenced by, the find-object and
// invalid-object tools) both show it through ShowObjectPopupMenu; the
// differences between the two (captions, questions, what is updated
// afterwards, how failures are shown) are kept here, side by side.

#include <QString>
#include <QStringList>

#include <functional>

#include "core/editor_request.h"

class QWidget;

namespace tarvik::ui {
class ListItem;
class ListView;
}  // namespace tarvik::ui

namespace tarvik::editors {

enum class PopupSource { BrowserNode, ObjectList };

// The items for a type (compared exactly; the object kinds table's), "-"
// for a separator. Objects reached through a database link only read:
// "View", plus the data item for tables and views.
QStringList ObjectPopupItems(PopupSource source, const QString& type, bool onMainDatabase);

// The request of an object-list item: owner and name from the text
// ("OWNER.NAME", "NAME" of the logged-on user, "OWNER.NAME@LINK"), the
// type from the Tag, database and object id from the key.
core::EditorRequest RequestFromItem(const ui::ListItem& item);

// The popup of an object list, on its selected item (the caller selected
// the item under the mouse). Drop removes the item; Recompile sets its
// icon from the status read afterwards. Failures in a plain box.
void ShowObjectPopupMenu(ui::ListView* list);

// The popup of a browser node, on the request the right press left. Drop
// and Recompile bring the browser's nodes and icons up to date. Choices
// only the browser offers ("debugging") go to `browserItem`, lower-cased.
// Failures in the error box.
using BrowserItemAction = std::function<void(const QString& choice)>;
// Drop empties the request's name: the object is gone.
void ShowObjectPopupMenu(QWidget* owner, core::EditorRequest& request, const BrowserItemAction& browserItem);

}  // namespace tarvik::editors
