#pragma once
// Recompiling the objects of a tool window's list: one anonymous block per
// item, which compiles the object only when the dictionary reports it
// INVALID and answers with its status (INVALID on any error), and the
// item's icon set by that status.

#include <QString>

namespace tarvik::ui {
class ListView;
}

namespace tarvik::tools {

// The block sent for every item; binds :P_OWNER, :P_NAME, :P_TYPE and the
// output :P_STATUS.
QString RecompileBlock();

// The icon key of an object type by its status: lower case, blanks as
// "_", "_error" when invalid; "object"/"object_error" for a type the main
// window's image list has no picture of.
QString StatusIconKey(const QString& objectType, bool invalid);

// Sends the block once per item of the list (text OWNER.NAME, Tag the
// type) and sets each item's icon by the status that comes back. A
// failure of the client side stops at that item, in the error box.
void RecompileListedObjects(ui::ListView* list);

}  // namespace tarvik::tools
