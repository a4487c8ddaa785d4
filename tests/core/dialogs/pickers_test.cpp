#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>

#include "core/frmcolselect.h"
#include "core/frmselectitem.h"
#include "core/globals.h"
#include "core/logon.h"
#include "platform/ui/controls.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/message_box.h"
#include "support/demo_database.h"
#include "support/program_folder.h"

namespace tarvik::core {
namespace {

QStringList items(QListWidget* list) {
  QStringList out;
  for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
  return out;
}

// Each case: the table's columns, the cell's text, the moves (">D" picks D
// and presses ">", "<<" presses "<<", "dC" double-clicks C), the button,
// and the text the caller finds afterwards.
TEST(ColumnPicker, ReturnsTheChosenColumnsInTheOrderOfTheMoves) {
  const struct {
    const char* all;
    const char* selected;
    QStringList moves;
    int button;
    const char* result;
  } cases[] = {
      {"A,B,C,D", "C, A", {}, 0, "C, A"},
      {"A,B,C,D", "C, A", {">D", ">B"}, 0, "C, A, D, B"},
      {"A,B,C,D", "C,X,A,C", {}, 0, "C, A"},  // unknown and repeated names go
      {"A,B,C,D", "C, A", {"<<"}, 0, "C, A"},  // an empty choice is not returned
      {"A,B,C,D", "C, A", {">>", "<C"}, 1, "C, A"},  // Cancel
      {"A,B,C,D", "", {">>"}, 0, "A, B, C, D"},
      {"A,B,C,D", "C, A", {"<C", "dB"}, 0, "A, B"},
      {"A,b,C", "a, B", {">b"}, 0, "b"},  // names match with their case
  };
  for (const auto& c : cases) {
    ColumnPickAll = QString::fromLatin1(c.all);
    ColumnPickSelected = QString::fromLatin1(c.selected);
    frmColSelect picker;
    for (const QString& move : c.moves) {
      const QString name = move.mid(move.startsWith(QStringLiteral("<<")) || move.startsWith(QStringLiteral(">>")) ? 2 : 1);
      if (move.startsWith(QChar('d'))) {
        const int list = items(picker.lstColumn[0]).contains(name) ? 0 : 1;
        picker.lstColumn[list]->setCurrentRow(static_cast<int>(items(picker.lstColumn[list]).indexOf(name)));
        picker.lstColumn_DblClick(list);
        continue;
      }
      const bool toSelected = move.startsWith(QChar('>'));
      QListWidget* from = picker.lstColumn[toSelected ? 0 : 1];
      if (!name.isEmpty()) from->setCurrentRow(static_cast<int>(items(from).indexOf(name)));
      const bool all = move.size() >= 2 && move[1] == move[0];
      picker.cmdMove[(toSelected ? 0 : 2) + (all ? 1 : 0)]->click();
    }
    picker.cmdOKCancel[c.button]->click();
    EXPECT_EQ(ColumnPickSelected, QString::fromLatin1(c.result)) << c.selected << " " << c.moves.join(' ').toStdString();
  }
}

TEST(ColumnPicker, LoadSplitsTheListsAndDoubleClickOnAnEmptyListDoesNothing) {
  ColumnPickAll = "A,B,C,D";
  ColumnPickSelected = "C, A";
  frmColSelect picker;
  EXPECT_EQ(picker.windowTitle(), "Select Column");
  EXPECT_EQ(items(picker.lstColumn[0]), QStringList({"B", "D"}));
  EXPECT_EQ(items(picker.lstColumn[1]), QStringList({"C", "A"}));
  picker.cmdMove[3]->click();
  EXPECT_EQ(items(picker.lstColumn[0]), QStringList({"B", "D", "C", "A"}));
  picker.lstColumn_DblClick(1);
  picker.cmdMove[2]->click();
  EXPECT_EQ(picker.lstColumn[1]->count(), 0);
  EXPECT_EQ(picker.lstColumn[0]->count(), 4);
}

class ItemPickerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(demo_.isValid()) << demo_.error().toStdString();
    savedFolder_ = ProgramFolder;
    ProgramFolder = folder_.path();
    ASSERT_TRUE(LogOn("scott", "tiger", "ORCL", MainConnection));
    ValueEditorText = "stale";
  }
  void TearDown() override {
    MainConnection.reset();
    ProgramFolder = savedFolder_;
  }

  // Ticks or unticks the check box of a row as the space bar does.
  static void toggle(frmSelectItem& picker, int row) {
    picker.fg->setRowCol(row, 0);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QCoreApplication::sendEvent(picker.fg, &press);
  }

  test::DemoDatabase demo_;
  test::TempProgramFolder folder_;
  QString savedFolder_;
  ui::MsgBoxRecorder boxes_;
};

TEST_F(ItemPickerTest, CheckedRowsReturnTheirColumnInGridOrder) {
  SqlBuffer = "SELECT DEPTNO, DNAME, LOC FROM DEPT ORDER BY DEPTNO";
  SelectItemColumn = "2";
  frmSelectItem picker;
  EXPECT_TRUE(picker.cmdOK->isEnabled());
  EXPECT_EQ(picker.txtChangeCnt->text(), "0");
  picker.show();
  ASSERT_EQ(picker.fg->rows(), 5);
  EXPECT_EQ(picker.fg->textMatrix(0, 2), "Dname");
  EXPECT_EQ(picker.fg->colDataType(0), ui::flexDTBoolean);
  for (int row : {4, 1, 3}) toggle(picker, row);
  EXPECT_EQ(picker.txtChangeCnt->text(), "3");
  toggle(picker, 3);
  EXPECT_EQ(picker.txtChangeCnt->text(), "2");
  EXPECT_TRUE(picker.cmdOK->isEnabled());
  picker.cmdOK->click();
  EXPECT_EQ(ValueEditorText, "\rACCOUNTING\rOPERATIONS");
  EXPECT_EQ(boxes_.count(), 0);
}

TEST_F(ItemPickerTest, UncheckingTheLastRowDisablesOkAndValuesCannotBeTyped) {
  SqlBuffer = "SELECT DEPTNO, DNAME FROM DEPT ORDER BY DEPTNO";
  SelectItemColumn = "1";
  frmSelectItem picker;
  picker.show();
  toggle(picker, 2);
  toggle(picker, 2);
  EXPECT_EQ(picker.txtChangeCnt->text(), "0");
  EXPECT_FALSE(picker.cmdOK->isEnabled());
  bool cancel = false;
  emit picker.fg->BeforeEdit(1, 2, &cancel);
  EXPECT_TRUE(cancel);
  cancel = false;
  emit picker.fg->BeforeEdit(1, 0, &cancel);
  EXPECT_FALSE(cancel);
  picker.cmdCancel->click();
  EXPECT_EQ(ValueEditorText, "");
}

TEST_F(ItemPickerTest, NoRowsOrAFailingQueryReturnNothing) {
  SelectItemColumn = "1";
  {
    SqlBuffer = "SELECT DEPTNO FROM DEPT WHERE 1 = 0";
    frmSelectItem picker;
    picker.show();
    EXPECT_EQ(picker.fg->rows(), 1);
    picker.cmdOK->click();
    EXPECT_EQ(ValueEditorText, "");
  }
  {
    ValueEditorText = "stale";
    SqlBuffer = "SELECT NOTHING FROM NOWHERE";
    frmSelectItem picker;
    picker.show();
    ASSERT_EQ(boxes_.count(), 1);
    EXPECT_EQ(boxes_.last().title, "작업오류");
    EXPECT_EQ(picker.fg->textMatrix(0, 1), "Property");
    picker.cmdOK->click();
    EXPECT_EQ(ValueEditorText, "");
  }
}

}  // namespace
}  // namespace tarvik::core
