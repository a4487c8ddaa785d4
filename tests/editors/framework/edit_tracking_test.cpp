// Edit tracking on a real privilege grid and its twin, wired as an editor
// wires them: the count, the row markers, rows added and deleted, the
// right-button menu and the twin copy.
#include "qstring_printer.h"
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QTest>

#include <vector>

#include "core/frmmenu.h"
#include "core/globals.h"
#include "editors/framework/edit_tracking.h"
#include "editors/framework/object_grants.h"
#include "platform/ui/controls.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/toolbar.h"

using namespace tarvik;
using namespace tarvik::editors;

namespace {

const QString kUnchanged = " ", kChanged = "\r", kNew = "", kInserted = "\n", kDeleted = QString(QChar(6));

// The privilege tab of an editor: the grid, its twin, the count and the
// toolbar, with the handlers every editor gives them.
class PrivilegeTab : public ::testing::Test {
 protected:
  void SetUp() override {
    core::SetRowStateMarkers();
    SetPrivilegeGridLayout(&fgPriv);
    fgPriv.setEditable(ui::flexEDKbdMouse);
    toolbar.addButton("delete", "delete");
    txtChangeCnt.setText("0");
    QObject::connect(&fgPriv, &ui::FlexGrid::BeforeEdit,
                     [this](int r, int c, bool*) { focusValue = Cell(*fgPriv.gridData(), r, c); });
    QObject::connect(&fgPriv, &ui::FlexGrid::AfterEdit, [this](int r, int c) {
      TrackChangeCount(&txtChangeCnt, Cell(fgPrivBack, r, c), focusValue, Cell(*fgPriv.gridData(), r, c));
      MarkRowState(&fgPriv, &fgPrivBack, r, c);
    });
    // Two loaded grants.
    Load({{"SCOTT", "HR", "SELECT", "1", "0"}, {"SCOTT", "PUBLIC", "UPDATE", "0", "0"}});
  }

  void Load(const std::vector<QStringList>& rows) {
    fgPriv.setRows(1);
    for (const QStringList& values : rows) {
      const int r = fgPriv.rows();
      fgPriv.setRows(r + 1);
      fgPriv.setTextMatrix(r, 0, core::RowStateUnchanged);
      for (int c = 0; c < values.size(); ++c) fgPriv.setTextMatrix(r, c + 1, values[c]);
    }
    CopyGrid(&fgPriv, &fgPrivBack);
    txtChangeCnt.setText("0");
  }
  // A cell as the handlers pass it: check boxes by their number.
  QString Cell(const ui::FlexGridData& d, int r, int c) const {
    return fgPriv.colDataType(c) == ui::flexDTBoolean ? QString::number(d.valueMatrix(r, c)) : d.textMatrix(r, c);
  }
  // Types a text into a cell as the user does.
  void Type(int r, int c, const QString& text) {
    fgPriv.setRowCol(r, c);
    fgPriv.editCell();
    fgPriv.setEditText(text);
    fgPriv.finishEditing(true);
  }
  // Toggles a check-box cell with the space bar.
  void Toggle(int r, int c) {
    fgPriv.setRowCol(r, c);
    QTest::keyClick(&fgPriv, Qt::Key_Space);
  }
  int Count() const { return ChangeCountOf(&txtChangeCnt); }
  QString Marker(int r) const { return fgPriv.textMatrix(r, 0); }

  ui::FlexGrid fgPriv;
  ui::FlexGridData fgPrivBack;
  ui::TextBox txtChangeCnt;
  ui::Toolbar toolbar;
  QString focusValue;
};

TEST(ChangeCount, FieldsCountOnceAwayAndBack) {
  ui::TextBox count;
  count.setText("0");
  QString focus = "A";  // loaded "A", entered
  std::vector<QString> seen;
  for (const char* typed : {"B", "C", "A"}) {
    TrackChangeCount(&count, "A", focus, typed);
    seen.push_back(count.text());
  }
  EXPECT_EQ(seen, std::vector<QString>({"1", "1", "0"}));

  // Changed to "B", left and entered again: the way back still counts down.
  TrackChangeCount(&count, "A", focus, "B");
  focus = "B";  // got focus again
  TrackChangeCount(&count, "A", focus, "B");
  EXPECT_EQ(count.text(), "1");
  TrackChangeCount(&count, "A", focus, "A");
  EXPECT_EQ(count.text(), "0");
  EXPECT_EQ(focus, "A");

  // The count is the text's leading number.
  count.setText("");
  EXPECT_EQ(ChangeCountOf(&count), 0);
  count.setText("12 rows");
  EXPECT_EQ(ChangeCountOf(&count), 12);
}

TEST_F(PrivilegeTab, CellsAndCheckBoxesMarkTheirRows) {
  Type(1, kPrivGrantee, "APP_ROLE");
  EXPECT_EQ(Count(), 1);
  EXPECT_EQ(Marker(1), kChanged);
  Type(1, kPrivGrantee, "ZED");
  EXPECT_EQ(Count(), 1);
  Type(1, kPrivGrantee, "HR");
  EXPECT_EQ(Count(), 0);
  EXPECT_EQ(Marker(1), kUnchanged);

  // A check box ticked and cleared again compares equal by its number.
  Toggle(2, kPrivGrantable);
  EXPECT_EQ(fgPriv.textMatrix(2, kPrivGrantable), "1");
  EXPECT_EQ(Count(), 1);
  EXPECT_EQ(Marker(2), kChanged);
  Toggle(2, kPrivGrantable);
  EXPECT_EQ(Count(), 0);
  EXPECT_EQ(Marker(2), kUnchanged);

  // Two cells of one row: the marker stays changed until both are back.
  Type(2, kPrivPrivilege, "INSERT");
  Toggle(2, kPrivHierarchy);
  EXPECT_EQ(Count(), 2);
  Type(2, kPrivPrivilege, "UPDATE");
  EXPECT_EQ(Count(), 1);
  EXPECT_EQ(Marker(2), kChanged);
  Toggle(2, kPrivHierarchy);
  EXPECT_EQ(Marker(2), kUnchanged);
  EXPECT_EQ(Count(), 0);
}

TEST_F(PrivilegeTab, AddedRowsAndDeletions) {
  EditGridRow("add", &fgPriv, &fgPrivBack, &txtChangeCnt, &toolbar);
  ASSERT_EQ(fgPriv.rows(), 4);
  EXPECT_EQ(fgPrivBack.rows(), 4);
  EXPECT_EQ(fgPriv.row(), 3);
  EXPECT_EQ(Marker(3), kNew);
  EXPECT_EQ(Count(), 0);
  EXPECT_TRUE(toolbar.buttonEnabled("delete"));

  Type(3, kPrivGrantee, "HR");
  EXPECT_EQ(Marker(3), kInserted);
  Type(3, kPrivPrivilege, "DELETE");
  EXPECT_EQ(Count(), 2);
  Type(3, kPrivPrivilege, "");
  Type(3, kPrivGrantee, "");
  EXPECT_EQ(Marker(3), kNew);
  EXPECT_EQ(Count(), 0);

  // An added row with two cells filled leaves grid and twin, taking both counts.
  Type(3, kPrivGrantee, "HR");
  Type(3, kPrivPrivilege, "DELETE");
  fgPriv.setRowCol(3, 1);
  EditGridRow("delete", &fgPriv, &fgPrivBack, &txtChangeCnt, &toolbar);
  EXPECT_EQ(Count(), 0);
  EXPECT_EQ(fgPriv.rows(), 3);
  EXPECT_EQ(fgPrivBack.rows(), 3);

  // A loaded row with one changed cell: -1 for the cell, +1 for the row.
  Type(1, kPrivPrivilege, "ALTER");
  EXPECT_EQ(Count(), 1);
  fgPriv.setRowCol(1, 1);
  EditGridRow("delete", &fgPriv, &fgPrivBack, &txtChangeCnt, &toolbar);
  EXPECT_EQ(Count(), 1);
  EXPECT_TRUE(fgPriv.rowHidden(1));
  EXPECT_EQ(Marker(1), kDeleted);
  EXPECT_EQ(fgPriv.rows(), 3);
  EXPECT_EQ(fgPriv.row(), 2);  // the next visible row
  EXPECT_TRUE(toolbar.buttonEnabled("delete"));

  // Any action but "add" deletes; the last visible row leaves the cursor on
  // the header and disables "delete".
  EditGridRow("Add", &fgPriv, &fgPrivBack, &txtChangeCnt, &toolbar);
  EXPECT_EQ(Count(), 2);
  EXPECT_EQ(fgPriv.row(), 0);
  EXPECT_FALSE(toolbar.buttonEnabled("delete"));
  EditGridRow("delete", &fgPriv, &fgPrivBack, &txtChangeCnt, &toolbar);
  EXPECT_EQ(Count(), 2);

  // A deleted row keeps its marker whatever is compared.
  MarkRowState(&fgPriv, &fgPrivBack, 1, kPrivGrantee);
  EXPECT_EQ(Marker(1), kDeleted);
}

TEST_F(PrivilegeTab, RightButtonMenuOffersRemoveOnDataRowsOnly) {
  fgPriv.resize(600, 300);
  fgPriv.show();
  std::vector<QString> shown;
  QString choose;
  core::popupHook() = [&](const std::vector<std::pair<int, QString>>& items) {
    shown.clear();
    int chosen = 0;
    for (const auto& [index, text] : items) {
      shown.push_back(text);
      if (text == choose) chosen = index;
    }
    return chosen;
  };
  QObject::connect(&fgPriv, &ui::FlexGrid::MouseDown, [this](int button, int, int, int) {
    if (button == 2) ShowGridRowPopupMenu(&fgPriv, &fgPrivBack, &txtChangeCnt, &toolbar);
  });
  QHeaderView* header = fgPriv.horizontalHeader();
  QTest::mousePress(header->viewport(), Qt::RightButton, {}, QPoint(header->sectionPosition(2) + 5, 5));
  EXPECT_EQ(shown, std::vector<QString>({"Add item"}));
  EXPECT_EQ(fgPriv.rows(), 3);

  choose = "Remove item";
  const QRect cell = fgPriv.visualRect(fgPriv.gridData()->index(2, kPrivPrivilege));
  QTest::mousePress(fgPriv.viewport(), Qt::RightButton, {}, cell.center());
  EXPECT_EQ(shown, std::vector<QString>({"Add item", "Remove item"}));
  EXPECT_TRUE(fgPriv.rowHidden(2));
  EXPECT_EQ(Count(), 1);

  choose = "Add item";
  QTest::mousePress(fgPriv.viewport(), Qt::RightButton, {}, fgPriv.visualRect(fgPriv.gridData()->index(1, 1)).center());
  EXPECT_EQ(fgPriv.rows(), 4);
  EXPECT_EQ(fgPriv.row(), 3);
  core::popupHook() = nullptr;
}

TEST_F(PrivilegeTab, TwinCopyIsExactAndLeavesTheClipboardAlone) {
  QApplication::clipboard()->setText("the user's text");
  Load({{"SCOTT", "HR", "a\tb\r\nc\nd", "1", "0"}, {"SCOTT", "", "", "", ""}});
  ASSERT_EQ(fgPrivBack.rows(), 3);
  ASSERT_EQ(fgPrivBack.cols(), 6);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 6; ++c) EXPECT_EQ(fgPrivBack.textMatrix(r, c), fgPriv.textMatrix(r, c)) << r << "," << c;
  EXPECT_EQ(fgPrivBack.textMatrix(0, 5), "Hieracarly");
  EXPECT_EQ(fgPriv.row(), 0);
  EXPECT_EQ(fgPriv.col(), 0);
  EXPECT_EQ(QApplication::clipboard()->text(), "the user's text");

  // A grid of no rows gives a twin of no rows and the same columns.
  ui::FlexGrid empty;
  empty.setRows(0);
  empty.setCols(4);
  ui::FlexGridData twin;
  twin.setRows(5);
  CopyGrid(&empty, &twin);
  EXPECT_EQ(twin.rows(), 0);
  EXPECT_EQ(twin.cols(), 4);
  EXPECT_EQ(QApplication::clipboard()->text(), "the user's text");
}

}  // namespace
