#pragma once
// Texts the browser builds for a stored subprogram: the call template that
// the double-click pastes, and the debugger launch's argument query and
// call block. The block builder takes dictionary rows and gives grid texts,
// so it runs without a window.

#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

#include "core/editor_request.h"

namespace tarvik::ui {
class FlexGrid;
}

namespace tarvik::mainwin {

// The call text of a procedure or function with its arguments in named
// notation, the owner in front when it is another user's; package and
// overload empty for a stand-alone unit. Empty after a failure, which the
// error box reports.
QString BuildCallTemplate(const QString& database, const QString& owner, const QString& name,
                          const QString& package, const QString& overload);

// One top-level row of ALL_ARGUMENTS.
struct ArgumentRow {
  QString name;  // empty for the placeholder row of a unit without arguments
  QString dataType;
  int position = 0;  // 0 is a function's result
};

// What the launch writes into the debugger window's grids.
struct DebuggerBlock {
  // fgParameter below its header: column 1 and column 2 of each row; the
  // last row is the empty one the launch ends with.
  std::vector<std::pair<QString, QString>> parameters;
  // fgScript(1) column 2 from row 0, the last one empty.
  QStringList script;
};

// The argument queries, lines joined by CR LF, the link suffix after the
// view: the debugger's takes every top-level row, the call template's only
// the named arguments.
QString DebuggerArgumentQuery(const QString& database, bool packaged);
QString CallTemplateArgumentQuery(const QString& database, bool packaged);
// Runs an argument query on the main connection with P_OWNER and P_NAME
// bound, and P_PACKAGE and P_OVERLOAD for a package's subprogram (an empty
// value as NULL); its rows in the query's order.
std::vector<ArgumentRow> ReadArgumentRows(const QString& sql, const QString& owner, const QString& name,
                                          const QString& package, const QString& overload, bool packaged);
// The call name in lower case (names that need quotes keep their case and
// quotes), without a link suffix; subprogram empty for a stand-alone unit.
QString DebuggerCallName(const QString& owner, const QString& name, const QString& subprogram);
// The type column's keyword for a DATA_TYPE.
QString DebuggerTypeKeyword(const QString& dataType, bool packaged);
// The call block and parameter rows for the rows in POSITION order.
// Argument names go through QuoteIdent; plain ones are lower-cased.
DebuggerBlock BuildDebuggerBlock(const std::vector<ArgumentRow>& rows, const QString& callName,
                                 bool packaged);
// Replaces the grids' rows by the block's; row 0 of the parameters is kept.
void FillDebuggerGrids(const DebuggerBlock& block, ui::FlexGrid* fgParameter,
                       ui::FlexGrid* fgScript);

// The launch on the request's subprogram (RequestSubprogram and
// RequestOverload for a package subprogram): reads its arguments, fills a
// new debugger window and shows it. Failures raise to the caller; a window
// filled before a failure is not shown.
void LaunchDebugger(const core::EditorRequest& request, bool packaged);

}  // namespace tarvik::mainwin
