#include <gtest/gtest.h>

#include <QStringList>
#include <QTest>

#include "core/globals.h"
#include "debugger/frm_plsql_debuger.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/message_box.h"
#include "platform/ui/toolbar.h"
#include "platform/ui/twips.h"

namespace tarvik::debugger {
namespace {

QStringList ScriptLines(ui::FlexGrid* grid) {
  QStringList lines;
  for (int r = 0; r < grid->rows(); ++r) lines << grid->textMatrix(r, 2);
  return lines;
}

TEST(DebuggerWindow, OpensWithTheTemplateBlockAndAnEmptyParameterRow) {
  frmPLSQLDebuger window;
  EXPECT_EQ(window.windowTitle(), "PL/SQL Debuger");
  EXPECT_FALSE(window.isLoaded());
  ui::FlexGrid* script = window.fgScript(1);
  EXPECT_TRUE(window.isLoaded()) << "the first use of a grid loads the window";
  ASSERT_NE(script, nullptr);
  EXPECT_EQ(window.fgScript(0), nullptr);
  EXPECT_EQ(window.fgScript(2), nullptr);
  EXPECT_EQ(ScriptLines(script), QStringList({"declare", "    -- Local variables here", "", "begin",
                                              "    -- Test statements here", "", "end;", ""}));
  EXPECT_EQ(script->fixedRows(), 0);
  EXPECT_EQ(script->fixedCols(), 2);

  ui::FlexGrid* parameters = window.fgParameter();
  ASSERT_EQ(parameters->cols(), 5);
  EXPECT_EQ(parameters->rows(), 2);
  EXPECT_EQ(parameters->fixedRows(), 1);
  EXPECT_EQ(parameters->fixedCols(), 1);
  const QStringList header = {"", "Variable", "Type", "Value", "Index"};
  for (int c = 0; c < 5; ++c) EXPECT_EQ(parameters->textMatrix(0, c), header[c]) << c;
  EXPECT_TRUE(parameters->colHidden(4));
  EXPECT_EQ(parameters->colComboList(2), "|VARCHAR2|NUMBER|LONG|DATE|RAW|LONGRAW|CHAR|CURSOR|CLOB|BLOB|BFILE");
  EXPECT_LT(parameters->colWidth(0), parameters->colWidth(1));
}

TEST(DebuggerWindow, WhatTheLaunchWritesSurvivesShowAndActivation) {
  core::FontGeneration = 1;
  frmPLSQLDebuger window;
  ui::FlexGrid* script = window.fgScript(1);
  script->setRows(3);
  script->setTextMatrix(0, 2, QStringLiteral("begin "));
  script->setTextMatrix(1, 2, QStringLiteral("    scott.ping;"));
  script->setTextMatrix(2, 2, QStringLiteral("end; "));
  ui::FlexGrid* parameters = window.fgParameter();
  parameters->setRows(3);
  parameters->setTextMatrix(1, 1, QStringLiteral("result"));
  parameters->setTextMatrix(1, 2, QStringLiteral("NUMBER"));

  window.show();
  window.Form_Activate();
  window.Form_Activate();
  EXPECT_EQ(ScriptLines(window.fgScript(1)), QStringList({"begin ", "    scott.ping;", "end; "}));
  EXPECT_EQ(window.fgParameter()->rows(), 3);
  EXPECT_EQ(window.fgParameter()->textMatrix(1, 1), "result");
  EXPECT_EQ(window.fgParameter()->colComboList(2),
            "|VARCHAR2|NUMBER|LONG|DATE|RAW|LONGRAW|CHAR|CURSOR|CLOB|BLOB|BFILE");
}

// Moving the current cell into an editable cell opens its editor: a line
// of the test block, a parameter's cells but a cursor's value, a watch name.
TEST(DebuggerWindow, MovingIntoAnEditableCellOpensItsEditor) {
  frmPLSQLDebuger window;
  window.show();
  ui::FlexGrid* script = window.fgScript(1);
  script->setRowCol(0, 2);
  script->finishEditing();
  QTest::keyClick(script, Qt::Key_Down);
  EXPECT_EQ(script->row(), 1);
  EXPECT_TRUE(script->isEditing());
  script->finishEditing();

  ui::FlexGrid* parameters = window.fgParameter();
  parameters->setTextMatrix(1, 2, QStringLiteral("cursor"));
  struct Move {
    int row, col;
    bool editing;
  };
  for (const Move& m : {Move{1, 1, true}, Move{1, 2, true}, Move{1, 3, false}}) {
    parameters->setRowCol(m.row, m.col);
    EXPECT_EQ(parameters->isEditing(), m.editing) << m.row << "," << m.col;
    parameters->finishEditing(false);
  }
  parameters->setTextMatrix(1, 2, QStringLiteral("NUMBER"));
  parameters->setRowCol(1, 2);
  parameters->finishEditing(false);
  QTest::keyClick(parameters, Qt::Key_Right);
  EXPECT_EQ(parameters->col(), 3);
  EXPECT_TRUE(parameters->isEditing());
  parameters->finishEditing(false);

  ui::FlexGrid* watches = window.fgVariable();
  for (const Move& m : {Move{1, 0, true}, Move{1, 1, false}}) {
    watches->setRowCol(m.row, m.col);
    EXPECT_EQ(watches->isEditing(), m.editing) << m.row << "," << m.col;
    watches->finishEditing(false);
  }
}

TEST(DebuggerWindow, IdleCommandsAndAStartWithoutALogon) {
  ui::MsgBoxRecorder boxes;
  frmPLSQLDebuger window;
  window.show();
  EXPECT_TRUE(window.toolbar()->buttonEnabled(QStringLiteral("start")));
  for (const char* key : {"break", "run", "stepinto", "stepover", "stepout", "stepexception"}) {
    EXPECT_FALSE(window.toolbar()->buttonEnabled(QString::fromLatin1(key))) << key << " while idle";
  }
  EXPECT_TRUE(window.toolbar()->buttonEnabled(QStringLiteral("add")));
  EXPECT_TRUE(window.fgParameter()->isVisible());
  EXPECT_FALSE(window.fgVariable()->isVisible());
  // the template passes the parameter check; with nobody logged on the session does not open
  core::CurrentUser.clear();
  window.toolbar()->click(QStringLiteral("start"));
  ASSERT_EQ(boxes.count(), 1);
  EXPECT_EQ(boxes.last().title, "작업오류");
  EXPECT_FALSE(window.SessionsReady());
  EXPECT_TRUE(window.toolbar()->buttonEnabled(QStringLiteral("start")));
  EXPECT_EQ(ScriptLines(window.fgScript(1)).size(), 8) << "the block is untouched";
}

// The script split keeps 600 twips on either side; the window keeps its
// smallest size.
TEST(DebuggerWindow, SplitterDragsKeepEachPaneItsMinimum) {
  frmPLSQLDebuger window;
  window.show();
  EXPECT_DOUBLE_EQ(window.ScriptSplitRatio(), 0.6);
  window.RouteDebuggerDragOver(window.lblLine(), &window, 0, 0);
  const int top = ui::Twips::top(window.fgScript(1));
  EXPECT_NEAR(ui::Twips::height(window.fgScript(1)), 600, 30);
  window.RouteDebuggerDragOver(window.lblLine(), &window, 0, 100000);
  EXPECT_NEAR(ui::Twips::height(window.fgParameter()), 600, 60);
  EXPECT_EQ(ui::Twips::top(window.fgScript(1)), top);
  window.RouteDebuggerDragOver(window.toolbar(), &window, 0, 100);  // not a bar: nothing
  ui::Twips::resize(&window, 3000, 3000);
  EXPECT_GE(ui::Twips::width(&window), 7500 - 15);
}

}  // namespace
}  // namespace tarvik::debugger
