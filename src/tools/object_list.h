#pragma once
// What the find-objects and invalid-objects windows share: their toolbar,
// and filling their object list from a query's rows.

#include <QString>

namespace tarvik::ado {
class Command;
}
namespace tarvik::ui {
class ListView;
class Toolbar;
}  // namespace tarvik::ui

namespace tarvik::tools {

// A gap, "refresh", "apply" (disabled), a gap, "close".
void AddRecompileToolbar(ui::Toolbar* toolbar);

// Appends one item per row of the command's result (OWNER, OBJECT_ID,
// OBJECT_NAME, OBJECT_TYPE and, with `statusColumn`, STATUS): key database
// and OBJECT_ID, text OWNER.NAME, Tag the type; the icon by status, or
// always the invalid one without a status column. Then "apply" follows
// whether the list holds items. Failures in the error box; the items
// added so far stay and "apply" keeps its state.
void FillObjectList(ado::Command& command, ui::ListView* list, ui::Toolbar* toolbar, bool statusColumn);

}  // namespace tarvik::tools
