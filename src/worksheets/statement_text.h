#pragma once
// How the worksheet turns the text of its SQL pane into the statement it
// sends.

#include <QString>

namespace tarvik::worksheets {

// The statement as sent: a single ";" that ends the text (blanks and line
// breaks may follow it) is dropped, so "SELECT * FROM EMP;" runs as a
// query. A ";" inside a quoted literal, a quoted name or a comment does not
// count and is never removed; a text with two or more ";" (a PL/SQL block)
// is sent unchanged.
QString StatementToRun(const QString& text);

}  // namespace tarvik::worksheets
