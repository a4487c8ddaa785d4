// The debugger launch from the browser: the subprogram's top-level
// arguments become bind rows of the parameter grid and an anonymous block
// that calls it in named notation.
#include <QStringList>

#include "core/globals.h"
#include "core/texthelpers.h"
#include "debugger/frm_plsql_debuger.h"
#include "mainwin/filled_window.h"
#include "mainwin/subprogram_calls.h"
#include "platform/ui/flexgrid.h"

namespace tarvik::mainwin {

namespace {

const QString kIndent = QStringLiteral("    ");

// Plain names are written in lower case; a quoted one keeps its case.
QString LowerPlain(const QString& quoted) {
  return quoted.startsWith(QChar('"')) ? quoted : quoted.toLower();
}

std::vector<ArgumentRow> ReadArguments(const core::EditorRequest& r, bool packaged) {
  core::SqlBuffer = DebuggerArgumentQuery(r.RequestDatabase, packaged);
  if (packaged)
    return ReadArgumentRows(core::SqlBuffer, r.RequestOwner, r.RequestSubprogram, r.RequestName,
                            r.RequestOverload, true);
  return ReadArgumentRows(core::SqlBuffer, r.RequestOwner, r.RequestName, QString(), QString(), false);
}

}  // namespace

QString DebuggerCallName(const QString& owner, const QString& name, const QString& subprogram) {
  QString call = LowerPlain(core::GetOwnerPrefix(owner)) + LowerPlain(core::QuoteIdent(name));
  if (!subprogram.isEmpty()) call += '.' + LowerPlain(core::QuoteIdent(subprogram));
  return call;
}

QString DebuggerTypeKeyword(const QString& dataType, bool packaged) {
  static const std::pair<const char*, const char*> kKeywords[] = {
      {"VARCHAR2", "VARCHAR2"}, {"NVARCHAR2", "VARCHAR2"},  {"NUMBER", "NUMBER"},
      {"FLOAT", "NUMBER"},      {"BINARY_DOUBLE", "NUMBER"}, {"BINARY_FLOAT", "NUMBER"},
      {"LONG", "LONG"},         {"DATE", "DATE"},           {"RAW", "RAW"},
      {"LONG RAW", "LONGRAW"},  {"CHAR", "CHAR"},           {"NCHAR", "CHAR"},
      {"REF CURSOR", "CURSOR"}, {"CLOB", "CLOB"},           {"NCLOB", "CLOB"},
      {"BLOB", "BLOB"},         {"BFILE", "BFILE"}};
  for (const auto& [type, keyword] : kKeywords)
    if (dataType == QLatin1String(type)) return QString::fromLatin1(keyword);
  if (packaged) return QString();
  if (dataType == QLatin1String("CURSOR")) return QStringLiteral("CURSOR");
  return dataType;
}

DebuggerBlock BuildDebuggerBlock(const std::vector<ArgumentRow>& rows, const QString& callName,
                                 bool packaged) {
  DebuggerBlock block;
  if (rows.empty()) {
    block.script << "begin " << kIndent + callName + "; " << "end; " << QString();
    block.parameters.emplace_back();
    return block;
  }
  block.script << "begin ";
  bool firstArgument = false;
  bool callWritten = false;
  QString indent;
  QString line;
  for (const ArgumentRow& row : rows) {
    // The dictionary's name as an identifier: a name that needs quotes
    // keeps them (and its case) in the call and in the bind.
    const QString name = row.name.isEmpty() ? QString() : LowerPlain(core::QuoteIdent(row.name));
    if (row.position == 0) {
      line = kIndent + ":result := ";
      block.parameters.emplace_back(QStringLiteral("result"), QString());
    } else if (row.position == 1 && row.name.isEmpty()) {
      line = (line.isEmpty() ? kIndent : line) + callName;
      callWritten = true;
    } else if (row.position == 1) {
      firstArgument = true;
      callWritten = true;
      block.parameters.emplace_back(name, QString());
      line = (line.isEmpty() ? kIndent : line) + callName + '(';
      indent = QString(core::ByteLength(line), QChar(' '));
      line += name + " => :" + name;
    } else {
      block.parameters.emplace_back(name, QString());
      block.script << line + ", ";
      line = indent + name + " => :" + name;
    }
    // The header row is never written over.
    if (!row.dataType.isEmpty() && !block.parameters.empty())
      block.parameters.back().second = DebuggerTypeKeyword(row.dataType, packaged);
  }
  // A function without arguments has only its result row: the call still
  // belongs on the line, or the block would not compile.
  if (!callWritten) line = (line.isEmpty() ? kIndent : line) + callName;
  block.script << line + (firstArgument ? "); " : "; ") << "end; " << QString();
  block.parameters.emplace_back();
  return block;
}

void FillDebuggerGrids(const DebuggerBlock& block, ui::FlexGrid* fgParameter,
                       ui::FlexGrid* fgScript) {
  fgParameter->setRows(1);
  fgParameter->setRows(1 + int(block.parameters.size()));
  for (int i = 0; i < int(block.parameters.size()); ++i) {
    fgParameter->setTextMatrix(i + 1, 1, block.parameters[size_t(i)].first);
    fgParameter->setTextMatrix(i + 1, 2, block.parameters[size_t(i)].second);
  }
  fgScript->setRows(1);
  fgScript->setRows(int(block.script.size()));
  for (int i = 0; i < block.script.size(); ++i) fgScript->setTextMatrix(i, 2, block.script[i]);
}

void LaunchDebugger(const core::EditorRequest& r, bool packaged) {
  const std::vector<ArgumentRow> rows = ReadArguments(r, packaged);
  const QString callName = DebuggerCallName(r.RequestOwner, r.RequestName,
                                            packaged ? r.RequestSubprogram : QString());
  const DebuggerBlock block = BuildDebuggerBlock(rows, callName, packaged);
  OpenFilledWindow<debugger::frmPLSQLDebuger>(QStringLiteral("frmPLSQLDebuger"), [&](auto& w) {
    FillDebuggerGrids(block, w.fgParameter(), w.fgScript(1));
  });
}

}  // namespace tarvik::mainwin
