#pragma once
// What an editor that drops an object to create it again runs first.

#include <QStringList>

namespace tarvik::editors {

// The server tries the statements (the DROP, the CREATE and what follows)
// and takes them back; the first that would fail raises its error, so a
// CREATE that cannot run never costs the object and its rows.
void TryRecreate(const QStringList& statements);

}  // namespace tarvik::editors
