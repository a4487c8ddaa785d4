// Find Source: the search over every unit's source (case ignored, the
// LIKE wildcards kept, the text bound), the grid it fills, and opening
// the unit of a found line in its editor at that line.

#include <gtest/gtest.h>

#include <QTextBlock>

#include "core/messages.h"
#include "platform/ui/controls.h"
#include "platform/ui/rich_text.h"
#include "tools/frm_find_source.h"
#include "tools_fixture.h"

namespace tarvik::test {
namespace {

class FindSourceTest : public ToolsTest {
 protected:
  tools::frmFindSource* Open() { return OpenTool<tools::frmFindSource>(16); }
  static void Search(tools::frmFindSource* w, const QString& text) {
    w->txtData->setText(text);
    w->Toolbar->click("refresh");
  }
  // The rows the server gives for the same condition, as the grid shows them.
  static QStringList Expected(const QString& condition) {
    QStringList rows;
    ado::Recordset rs = core::MainConnection->Execute(
        "SELECT OWNER || '|' || NAME || '|' || TYPE || '|' || LINE || '|' || TEXT FROM DBA_SOURCE WHERE " + condition +
        " ORDER BY OWNER, NAME, TYPE, LINE");
    while (!rs.Eof()) {
      rows << rs.Fields(0).Text();
      rs.MoveNext();
    }
    return rows;
  }
};

TEST_F(FindSourceTest, SearchesEveryLineAsTyped) {
  ASSERT_TRUE(db.isValid());
  ASSERT_TRUE(Start("SYSTEM", "MANAGER"));
  auto* w = Open();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->windowTitle(), "Find Source");
  // Opening with an empty box searches nothing.
  EXPECT_EQ(w->fgObject->rows(), 1);

  Search(w, "o'brien");
  const QStringList apostrophe = Expected("UPPER(TEXT) LIKE '%O''BRIEN%'");
  ASSERT_EQ(apostrophe.size(), 1);
  EXPECT_TRUE(apostrophe.first().startsWith("HR|TOOL_PKG|PACKAGE BODY|3|")) << apostrophe.first().toStdString();
  EXPECT_EQ(Rows(w->fgObject), apostrophe);
  EXPECT_EQ(Rows(w->fgObject, 1, 0).first(), "Owner|Name|Type|Line|Text");
  EXPECT_EQ(w->fgObject->textMatrix(1, 0), core::RowStateUnchanged);

  const struct {
    const char* text;
    const char* condition;
  } cases[] = {
      {"항목 수", "TEXT LIKE '%항목 수%'"},
      {"select", "UPPER(TEXT) LIKE '%SELECT%'"},
      {"COUNT(_)", "UPPER(TEXT) LIKE '%COUNT(_)%'"},  // "_" any one character
      {"%", "1 = 1"},                                  // every line
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Search(w, QString::fromUtf8(c.text));
    const QStringList expected = Expected(QString::fromUtf8(c.condition));
    ASSERT_FALSE(expected.isEmpty());
    EXPECT_EQ(Rows(w->fgObject), expected);
  }
  // Lines sort as numbers: 9 before 10.
  Search(w, "%");
  QList<int> lines;
  for (const QString& row : Rows(w->fgObject))
    if (row.startsWith("SCOTT|EMP_PKG|PACKAGE BODY|")) lines << row.section('|', 3, 3).toInt();
  ASSERT_GT(lines.size(), 10);
  for (int i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i], i + 1);

  // No match: the header only. An empty box keeps what is shown.
  Search(w, "no such text anywhere");
  EXPECT_EQ(w->fgObject->rows(), 1);
  Search(w, "o'brien");
  Search(w, "");
  EXPECT_EQ(w->fgObject->rows(), 2);
  EXPECT_EQ(boxes.count(), 0);
}

TEST_F(FindSourceTest, AUserWithoutTheDbaViewKeepsThePreviousResults) {
  ASSERT_TRUE(db.isValid());
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  auto* w = Open();
  ASSERT_NE(w, nullptr);
  w->fgObject->setRows(2);
  w->fgObject->setTextMatrix(1, 1, "kept");
  Search(w, "select");
  ASSERT_EQ(boxes.count(), 1);
  EXPECT_EQ(boxes.last().title, "작업오류");
  EXPECT_TRUE(boxes.last().prompt.startsWith("ORA-00942"));
  EXPECT_EQ(w->fgObject->textMatrix(1, 1), "kept");
}

TEST_F(FindSourceTest, ScreenOpensTheUnitAtTheLineByColumnHeaders) {
  ASSERT_TRUE(db.isValid());
  ASSERT_TRUE(Start("SYSTEM", "MANAGER"));
  auto* w = Open();
  ASSERT_NE(w, nullptr);
  // Nothing found yet: nothing opens.
  w->Toolbar->click("screen");
  EXPECT_EQ(ActiveChild(), w);

  Search(w, "항목 수");
  ASSERT_EQ(w->fgObject->rows(), 2);
  // The user moved the Text column first: the row is still read by header.
  w->fgObject->setColPosition(5, 1);
  w->fgObject->setRow(1);
  w->Toolbar->click("screen");
  auto* editor = qobject_cast<editors::frmProcedure*>(ActiveChild());
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->ObjectOwner(), "HR");
  EXPECT_EQ(editor->ObjectName(), "TOOL_PKG");
  EXPECT_EQ(editor->ObjectType(), "PACKAGE BODY");
  EXPECT_EQ(editor->ModeName(), "edit");
  EXPECT_EQ(editor->Line(), 2);
  editor->ActivateEditorForm();
  EXPECT_EQ(editor->txtSource->textCursor().blockNumber(), 1);
  EXPECT_EQ(editor->txtSource->textCursor().block().text(), "  -- 항목 수를 센다");

  // Again: a second editor.
  w->Toolbar->click("screen");
  EXPECT_NE(ActiveChild(), editor);
  EXPECT_NE(qobject_cast<editors::frmProcedure*>(ActiveChild()), nullptr);
}

}  // namespace
}  // namespace tarvik::test
