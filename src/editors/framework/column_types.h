#pragma once
// A column's type as the editors load it and write it back into a CREATE
// statement: the one text every editor that recreates columns reads.

#include <QStringList>

namespace tarvik::editors {

// The select-list lines of the type text of ALL_TAB_COLUMNS aliased "a",
// ending in "as TYPE" (the caller ends the line): the lower-case type with
// the size a CREATE needs (VARCHAR2, CHAR and RAW in bytes, NVARCHAR2 and
// NCHAR in characters, NUMBER's precision and scale).
QStringList ColumnTypeLines();

}  // namespace tarvik::editors
