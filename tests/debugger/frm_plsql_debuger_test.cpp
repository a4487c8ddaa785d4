#include <gtest/gtest.h>

#include <QStringList>

#include "core/globals.h"
#include "debugger/frm_plsql_debuger.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/message_box.h"
#include "platform/ui/toolbar.h"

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

TEST(DebuggerWindow, StartingARunIsNotThereYet) {
  ui::MsgBoxRecorder boxes;
  frmPLSQLDebuger window;
  window.show();
  EXPECT_TRUE(window.toolbar()->buttonEnabled(QStringLiteral("start")));
  for (const char* key : {"break", "run", "stepinto", "stepover", "stepout", "stepexception"}) {
    EXPECT_FALSE(window.toolbar()->buttonEnabled(QString::fromLatin1(key))) << key << " while idle";
  }
  window.toolbar()->click(QStringLiteral("start"));
  ASSERT_EQ(boxes.count(), 1);
  EXPECT_TRUE(boxes.last().prompt.contains("개 발 중")) << boxes.last().prompt.toStdString();
  EXPECT_EQ(ScriptLines(window.fgScript(1)).size(), 8) << "the block is untouched";
}

}  // namespace
}  // namespace tarvik::debugger
