#pragma once
// ALTER INDEX, built by the index editor for its index and by the cluster
// editor for the cluster's index, each from its own fields.

#include <QString>

#include "editors/framework/storage_fields.h"

namespace tarvik::ui {
class ComboBox;
class TextBox;
}  // namespace tarvik::ui

namespace tarvik::editors {

// ALTER INDEX of the index loaded into `name` under `owner`, each storage
// field compared with its Tag: a line per changed attribute; REBUILD comes
// first when a changed attribute needs it (tablespace, PCTFREE, INITIAL).
// An emptied field has nothing to set and an empty STORAGE clause is left
// out; with no clause at all the text is empty. An empty owner becomes the
// logged-on user. False after an error box.
bool BuildAlterIndexStatement(ui::ComboBox* owner, const ui::TextBox* name, const StorageFields& fields,
                              QString& text);

}  // namespace tarvik::editors
