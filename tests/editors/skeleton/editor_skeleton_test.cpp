// The editor base's own paths, on a sequence editor built offscreen: the
// toolbar by mode, the tab pages and their row buttons, the splitter, the
// window's minimum size, and the script splitting and stored names.
#include <gtest/gtest.h>

#include <QLabel>
#include <QMouseEvent>
#include <QTest>

#include "core/fonts.h"
#include "core/globals.h"
#include "editors/framework/edit_tracking.h"
#include "editors/framework/qstring_printer.h"
#include "editors/schema/frm_sequence.h"
#include "mainwin/main_window_fixture.h"
#include "platform/ui/controls.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/list_view.h"
#include "platform/ui/message_box.h"
#include "platform/ui/tab_strip.h"
#include "platform/ui/toolbar.h"
#include "platform/ui/twips.h"

using namespace tarvik;
using namespace tarvik::editors;

namespace {

// A window as OpenObjectEditor creates it, not yet activated.
std::unique_ptr<frmSequence> NewWindow(const QString& mode) {
  core::EditorRequest request;
  request.RequestMode = mode;
  request.RequestName = mode == "new" ? "" : "S1";
  return std::make_unique<frmSequence>(request);
}

QString ButtonStates(const ui::Toolbar* bar) {
  QStringList states;
  for (const char* key : {"refresh", "apply", "column", "script", "ddl", "add", "delete", "close"})
    states << QString("%1:%2%3").arg(key, bar->buttonVisible(key) ? "v" : "-", bar->buttonEnabled(key) ? "e" : "-");
  states << QString("separator:%1").arg(bar->buttonVisible("addseparator") ? "v" : "-");
  return states.join(' ');
}

TEST(EditorToolbar, ButtonsByMode) {
  // Before any code runs.
  EXPECT_EQ(ButtonStates(NewWindow("edit")->Toolbar),
            "refresh:ve apply:v- column:-- script:ve ddl:-- add:-- delete:-- close:ve separator:-");
  const std::pair<const char*, const char*> modes[] = {
      {"new", "refresh:v- apply:v- column:-- script:ve ddl:-- add:v- delete:v- close:ve separator:v"},
      {"edit", "refresh:ve apply:v- column:-- script:ve ddl:-- add:v- delete:v- close:ve separator:v"},
      {"view", "refresh:ve apply:-- column:-- script:ve ddl:-- add:-- delete:-- close:ve separator:-"},
  };
  for (const auto& [mode, states] : modes) {
    auto w = NewWindow(mode);
    w->ApplyEditMode();
    EXPECT_EQ(ButtonStates(w->Toolbar), states) << mode;
  }
}

TEST(EditorToolbar, KeysWithoutAnActionDoNothing) {
  ui::MsgBoxRecorder boxes;
  auto w = NewWindow("edit");
  w->show();
  for (const char* key : {"column", "ddl", "addseparator", "nothing"}) w->DispatchToolbarKey(key);
  EXPECT_EQ(boxes.count(), 0);
  EXPECT_TRUE(w->isVisible());
  // Close asks nothing, whatever the count.
  w->txtChangeCnt->setText("3");
  w->DispatchToolbarKey("close");
  EXPECT_FALSE(w->isVisible());
  EXPECT_EQ(boxes.count(), 0);
}

TEST(EditorTabs, PagesAndRowButtons) {
  ui::MsgBoxRecorder boxes;
  auto w = NewWindow("edit");
  w->ApplyEditMode();
  w->show();
  w->fgPriv->setRows(3);
  CopyGrid(w->fgPriv, w->fgPrivBack);  // as a load leaves them
  ASSERT_EQ(w->tabObject->count(), 3);
  EXPECT_EQ(w->tabObject->keyAt(2), "privilege");
  w->ShowTabPage();  // the first activation shows the first page
  EXPECT_TRUE(w->fraBorder(1)->isVisible());
  EXPECT_FALSE(w->Toolbar->buttonEnabled("add"));

  w->tabObject->select("privilege");
  EXPECT_FALSE(w->fraBorder(1)->isVisible());
  EXPECT_TRUE(w->fraBorder(2)->isVisible());
  EXPECT_TRUE(w->Toolbar->buttonEnabled("add"));
  EXPECT_FALSE(w->Toolbar->buttonEnabled("delete"));  // no data row current

  // "add" appends a row and makes it current; "delete" follows.
  w->Toolbar->click("add");
  EXPECT_EQ(w->fgPriv->rows(), 4);
  EXPECT_EQ(w->fgPriv->row(), 3);
  EXPECT_TRUE(w->Toolbar->buttonEnabled("delete"));
  w->Toolbar->click("delete");
  EXPECT_EQ(w->fgPriv->rows(), 3);
  EXPECT_EQ(w->txtChangeCnt->text(), "0");
  EXPECT_EQ(boxes.count(), 0);

  w->tabObject->select("reference");
  EXPECT_FALSE(w->fraBorder(2)->isVisible());
  EXPECT_TRUE(w->fraBorder(3)->isVisible());
  EXPECT_FALSE(w->Toolbar->buttonEnabled("add"));
  EXPECT_FALSE(w->Toolbar->buttonEnabled("delete"));

  auto view = NewWindow("view");
  view->ApplyEditMode();
  view->fgPriv->setRows(3);
  view->fgPriv->setRow(1);
  view->tabObject->select("privilege");
  EXPECT_FALSE(view->Toolbar->buttonEnabled("add"));
  EXPECT_FALSE(view->Toolbar->buttonEnabled("delete"));
}

TEST(EditorReferences, SplitterMovesOverItsPageOnly) {
  auto w = NewWindow("edit");
  w->show();
  w->tabObject->select("reference");
  QWidget* page = w->fraBorder(3);
  const int span = ui::Twips::width(page) - 120;
  EXPECT_EQ(w->DependencySplitRatio(), 0.5);

  w->RouteDragOver(w->lblLineX, page, 30 + span / 4, 100);
  EXPECT_NEAR(w->DependencySplitRatio(), 0.25, 0.01);
  EXPECT_TRUE(w->lvwRef->isVisible());

  // Over the toolbar or the tab strip nothing moves.
  w->RouteDragOver(w->lblLineX, w->Toolbar, 30 + span * 3 / 4, 100);
  w->RouteDragOver(w->lblLineX, w->tabObject, 30 + span * 3 / 4, 100);
  EXPECT_NEAR(w->DependencySplitRatio(), 0.25, 0.01);
  // Another control of the window is no splitter.
  w->RouteDragOver(w->lvwRef, page, 30 + span * 3 / 4, 100);
  EXPECT_NEAR(w->DependencySplitRatio(), 0.25, 0.01);

  // Close to the left edge the References list closes with its caption.
  w->RouteDragOver(w->lblLineX, w->lvwRefBy, 0, 100);
  w->RouteDragOver(w->lblLineX, page, 60, 100);
  EXPECT_EQ(w->DependencySplitRatio(), 0);
  EXPECT_FALSE(w->lvwRef->isVisible());
  EXPECT_FALSE(w->lblRef->isVisible());
  EXPECT_TRUE(w->lvwRefBy->isVisible());
}

// Dragging with the mouse: the control under the pointer decides.
TEST(EditorReferences, DraggedSplitterFollowsThePointerOnItsPage) {
  auto w = NewWindow("edit");
  w->show();
  w->tabObject->select("reference");
  QWidget* page = w->fraBorder(3);
  const auto drag = [&](QPoint inPage) {
    const QPoint local = inPage - w->lblLineX->pos();
    QMouseEvent move(QEvent::MouseMove, local, w->lblLineX->mapToGlobal(local), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(w->lblLineX, &move);
  };
  QTest::mousePress(w->lblLineX, Qt::LeftButton);
  const int span = ui::Twips::width(page) - 120;
  const int y = ui::Twips::toPixels(1000);
  drag(QPoint(ui::Twips::toPixels(30 + span * 3 / 4), y));  // over the Referenced-by list
  EXPECT_NEAR(w->DependencySplitRatio(), 0.75, 0.02);
  drag(QPoint(ui::Twips::toPixels(30 + span / 4), -w->fraBorder(3)->y() + 2));  // over the toolbar
  EXPECT_NEAR(w->DependencySplitRatio(), 0.75, 0.02);
  QTest::mouseRelease(w->lblLineX, Qt::LeftButton);
}

TEST(EditorWindow, KeepsItsMinimumSize) {
  auto w = NewWindow("edit");
  w->show();
  ui::Twips::resize(w.get(), 3000, 2000);
  EXPECT_EQ(ui::Twips::width(w.get()), 7500);
  EXPECT_EQ(ui::Twips::height(w.get()), 6180);
  ui::Twips::resize(w.get(), 9000, 7000);
  EXPECT_EQ(ui::Twips::width(w.get()), 9000);
  // The pages and the privilege grid follow the window.
  EXPECT_EQ(ui::Twips::width(w->fraBorder(2)), 9000 - 120);
  EXPECT_EQ(ui::Twips::width(w->fgPriv), 9000 - 240);
}

TEST(SplitScript, CutsAtStatementEndsOutsideQuotesAndComments) {
  struct Case {
    const char* script;
    QStringList pieces;
  };
  const Case cases[] = {
      {"", {}},
      {"/* Grant & Revoke Privilege */\r\nGRANT Select ON S1 TO HR;\r\nREVOKE Alter ON S1 FROM PUBLIC;\r\n",
       {"/* Grant & Revoke Privilege */\r\nGRANT Select ON S1 TO HR", "REVOKE Alter ON S1 FROM PUBLIC"}},
      // A ";" that ends a line inside a literal, a quoted name or a comment does not cut.
      {"COMMENT ON TABLE T IS 'a;\r\nb';\r\nX;\r\n", {"COMMENT ON TABLE T IS 'a;\r\nb'", "X"}},
      {"COMMENT ON TABLE T IS 'it''s;\r\n';\r\n", {"COMMENT ON TABLE T IS 'it''s;\r\n'"}},
      {"GRANT Select ON \"a;\r\nb\" TO HR;\r\n", {"GRANT Select ON \"a;\r\nb\" TO HR"}},
      {"/* x;\r\n */ DROP VIEW V;\r\n", {"/* x;\r\n */ DROP VIEW V"}},
      // Pieces of nothing but blanks and comments are not run; the last piece may lack its ";".
      {"/* Header */\r\n;\r\n  \r\n;\r\nA;\r\nB", {"A", "B"}},
      {"-- only a comment;\r\nA;\r\n", {"-- only a comment;\r\nA"}},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitScript(c.script), c.pieces) << c.script;
}

TEST(StoredIdentifier, AsTheServerStoresATypedName) {
  const std::pair<const char*, const char*> cases[] = {
      {"seq1", "SEQ1"},         {"  Seq_1$ ", "SEQ_1$"}, {"\"My Seq\"", "My Seq"},
      {"\"a\"\"b\"", "a\"b"},   {"\"lower\"", "lower"},  {"my seq", "my seq"},
      {"1abc", "1abc"},         {"", ""},                {"pub.link", "PUB.LINK"},
      {"a..b", "a..b"},
  };
  for (const auto& [typed, stored] : cases) EXPECT_EQ(StoredIdentifier(typed), stored) << typed;
}

}  // namespace

namespace tarvik::test {
namespace {

class EditorActivationTest : public MainWindowTest {};

TEST_F(EditorActivationTest, LaterActivationsLoadNothingAndTakeChangedFonts) {
  ASSERT_TRUE(db.isValid());
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  core::EditorRequest request;
  request.RequestDatabase = Root();
  request.RequestOwner = "SCOTT";
  request.RequestType = "SEQUENCE";
  request.RequestName = "ORDER_SEQ";
  request.RequestMode = "edit";
  frmSequence w(request);
  w.show();
  w.ActivateEditorForm();
  EXPECT_FALSE(w.FirstActivation());
  EXPECT_EQ(w.txtIncrement_By->text(), "10");
  emit w.txtIncrement_By->GotFocus();
  w.txtIncrement_By->setText("3");
  EXPECT_EQ(w.txtChangeCnt->text(), "1");

  const core::FontSetting saved = core::TextFont;
  core::TextFont.FontSize = 13;
  w.ActivateEditorForm();
  EXPECT_NE(w.txtName->font().pointSize(), 13);  // the generation did not move
  ++core::FontGeneration;
  w.ActivateEditorForm();
  EXPECT_EQ(w.txtName->font().pointSize(), 13);
  EXPECT_EQ(w.txtIncrement_By->font().pointSize(), 13);
  // The edit survived: nothing was loaded again.
  EXPECT_EQ(w.txtIncrement_By->text(), "3");
  EXPECT_EQ(w.txtChangeCnt->text(), "1");
  EXPECT_EQ(boxes.count(), 0);
  core::TextFont = saved;
}

}  // namespace
}  // namespace tarvik::test
