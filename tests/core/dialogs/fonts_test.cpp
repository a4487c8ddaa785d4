#include <gtest/gtest.h>

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>

#include <optional>

#include "core/fonts.h"
#include "core/frmabout.h"
#include "core/frmsetting.h"
#include "core/globals.h"
#include "core/localstore.h"
#include "dialog_support.h"
#include "platform/ui/common_dialog.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/message_box.h"
#include "platform/ui/rich_text.h"
#include "platform/ui/controls.h"
#include "platform/ui/tree_view.h"
#include "support/program_folder.h"

namespace tarvik::core {
namespace {

FontSetting makeFont(const char* item, const char* name, int16_t size, bool bold = false) {
  FontSetting f;
  f.ItemName = QString::fromLatin1(item);
  f.FontName = QString::fromLatin1(name);
  f.FontSize = size;
  f.Bold = bold;
  return f;
}

bool sameFont(const FontSetting& a, const FontSetting& b) {
  return a.ItemName == b.ItemName && a.FontName == b.FontName && a.FontSize == b.FontSize && a.Bold == b.Bold &&
         a.Italic == b.Italic && a.Strikethrough == b.Strikethrough && a.Underline == b.Underline;
}

// A fresh store, known fonts in the four globals, and a font dialog that
// answers what the test says.
class SettingDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder_.isValid());
    savedFolder_ = ProgramFolder;
    ProgramFolder = folder_.path();
    ObjectFont = makeFont("Object", "DejaVu Sans", 9);
    EditorFont = makeFont("Editor", "DejaVu Sans Mono", 10);
    TextFont = makeFont("Text", "DejaVu Sans", 8);
    GridFont = makeFont("Grid", "DejaVu Serif", 9, true);
    FontGeneration = 1;
    ui::setFontDialogHandler([this](const QFont& initial) -> std::optional<QFont> {
      shown_.push_back(initial);
      return answer_;
    });
  }
  void TearDown() override {
    ui::setFontDialogHandler({});
    ProgramFolder = savedFolder_;
    BrowserFontTarget = nullptr;
  }

  test::TempProgramFolder folder_;
  QString savedFolder_;
  ui::MsgBoxRecorder boxes_;
  std::optional<QFont> answer_;
  std::vector<QFont> shown_;
};

TEST(FontRules, SizesRoundToWholePointsHalfToEven) {
  const struct {
    double in;
    int16_t out;
  } cases[] = {{8.5, 8}, {9.5, 10}, {10.5, 10}, {10.4, 10}, {10.6, 11}, {12, 12}};
  for (const auto& c : cases) EXPECT_EQ(WholePoints(c.in), c.out) << c.in;
}

TEST(FontRules, ApplyIsSkippedUntilTheGenerationMoves) {
  int32_t applied = 0;
  FontGeneration = 1;
  EXPECT_TRUE(FontsChangedSince(applied));
  EXPECT_EQ(applied, 1);
  EXPECT_FALSE(FontsChangedSince(applied));
  FontGeneration = 2;
  EXPECT_TRUE(FontsChangedSince(applied));
}

TEST(FontRules, ApplySetsAllSixFieldsAndKeepsTheFaceWhileNothingIsStored) {
  ui::TextBox box;
  FontSetting f = makeFont("Text", "DejaVu Serif", 14, true);
  f.Italic = f.Strikethrough = f.Underline = true;
  ApplyFontSetting(&box, f);
  EXPECT_EQ(box.font().family(), "DejaVu Serif");
  EXPECT_EQ(box.font().pointSize(), 14);
  EXPECT_TRUE(box.font().bold() && box.font().italic() && box.font().strikeOut() && box.font().underline());
  ApplyFontSetting(&box, makeFont("Text", "", 0));
  EXPECT_EQ(box.font().family(), "DejaVu Serif");
  EXPECT_EQ(box.font().pointSize(), 14);
  EXPECT_FALSE(box.font().bold());
}

TEST_F(SettingDialogTest, PreviewsShowTheGlobalsAndTheExpandedSampleTree) {
  frmSetting dialog;
  dialog.show();
  EXPECT_FALSE(dialog.FirstActivation());
  EXPECT_FALSE(dialog.cmdOK->isEnabled());
  EXPECT_EQ(dialog.tvwObject->font().family(), "DejaVu Sans");
  EXPECT_EQ(dialog.txtEditor->font().pointSize(), 10);
  EXPECT_EQ(dialog.txtText->font().pointSize(), 8);
  EXPECT_TRUE(dialog.fgGrid->font().bold());
  EXPECT_EQ(dialog.tvwObject->count(), 12);
  EXPECT_EQ(dialog.tvwObject->node("PK_DEPT")->parentNode()->key(), "INDEDX");
  for (const char* key : {"DB", "SCOTT", "TABLE", "INDEDX"}) EXPECT_TRUE(dialog.tvwObject->node(key)->expanded()) << key;
  EXPECT_EQ(dialog.fgGrid->rows(), 15);
  EXPECT_EQ(dialog.fgGrid->textMatrix(0, 8), "Deptno");
  EXPECT_EQ(dialog.fgGrid->textMatrix(1, 2), "SMITH");
  EXPECT_EQ(dialog.txtEditor->text(), "select * from emp;");
}

TEST_F(SettingDialogTest, CancelLeavesGlobalsStoreAndGenerationAsTheyWere) {
  const FontSetting before = GridFont;
  {
    frmSetting dialog;
    dialog.show();
    answer_ = QFont("DejaVu Sans Mono", 20);
    dialog.cmdFontGrid->click();
    EXPECT_EQ(dialog.fgGrid->font().pointSize(), 20);
    dialog.cmdCancel->click();
  }
  EXPECT_TRUE(sameFont(GridFont, before));
  EXPECT_EQ(FontGeneration, 1);
  GridFont = FontSetting();
  LoadFontSettings();
  EXPECT_EQ(GridFont.FontSize, 0);  // nothing was stored
  EXPECT_EQ(boxes_.count(), 0);
}

TEST_F(SettingDialogTest, FontDialogPresetsFromThePreviewAndOnlyItsOkEnablesOk) {
  frmSetting dialog;
  dialog.show();
  answer_.reset();
  dialog.cmdFontEditor->click();
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_EQ(shown_[0].family(), "DejaVu Sans Mono");
  EXPECT_EQ(shown_[0].pointSize(), 10);
  EXPECT_FALSE(dialog.cmdOK->isEnabled());
  answer_ = QFont("DejaVu Serif", 16);
  dialog.cmdFontEditor->click();
  EXPECT_TRUE(dialog.cmdOK->isEnabled());
  EXPECT_EQ(dialog.txtEditor->font().pointSize(), 16);
}

TEST_F(SettingDialogTest, OkStoresTheFourFontsAppliesTheTreeFontAndCountsGenerations) {
  ui::TreeView browser;
  BrowserFontTarget = &browser;
  for (int run = 0; run < 2; ++run) {
    frmSetting dialog;
    dialog.show();
    answer_ = QFont("DejaVu Serif", 11 + run);
    dialog.cmdFontObject->click();
    QFont half = dialog.txtText->font();
    half.setPointSizeF(10.5);
    dialog.txtText->setFont(half);
    dialog.cmdOK->click();
    EXPECT_FALSE(dialog.isVisible());
  }
  EXPECT_EQ(FontGeneration, 3);
  EXPECT_EQ(ObjectFont.FontSize, 12);
  EXPECT_EQ(TextFont.FontSize, 10);
  EXPECT_EQ(ObjectFont.ItemName, "Object");
  EXPECT_EQ(browser.font().family(), "DejaVu Serif");
  EXPECT_EQ(browser.font().pointSize(), 12);

  const FontSetting stored[4] = {ObjectFont, EditorFont, TextFont, GridFont};
  ObjectFont = EditorFont = TextFont = GridFont = FontSetting();
  LoadFontSettings();
  const FontSetting* loaded[4] = {&ObjectFont, &EditorFont, &TextFont, &GridFont};
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(sameFont(*loaded[i], stored[i])) << i;
  EXPECT_TRUE(GridFont.Bold);
  EXPECT_EQ(boxes_.count(), 0);
}

// Nothing stored yet and only the browser's font chosen: the open windows'
// text and grid keep the fonts they had.
TEST_F(SettingDialogTest, ABrowserOnlyChangeLeavesTheOtherWindowsFonts) {
  EditorFont = makeFont("Editor", "", 0);
  GridFont = makeFont("Grid", "", 0);
  TextFont = makeFont("Text", "", 0);
  frmDataWindow data;
  data.Form_Activate();
  const QFont grid = data.fgData->font();
  const QFont text = data.txtData->font();

  test::NextModal modal([this](QWidget* w) {
    auto* dialog = qobject_cast<frmSetting*>(w);
    ASSERT_NE(dialog, nullptr);
    answer_ = QFont("DejaVu Serif", 15);
    dialog->cmdFontObject->click();
    dialog->cmdOK->click();
  });
  ShowSettingDialog();
  ASSERT_EQ(FontGeneration, 2);
  data.Form_Activate();
  EXPECT_EQ(data.AppliedFontGeneration(), 2);
  EXPECT_EQ(data.fgData->font(), grid);
  EXPECT_EQ(data.txtData->font(), text);
  EXPECT_EQ(ObjectFont.FontSize, 15);
}

TEST_F(SettingDialogTest, TheChildActiveBeforeTheDialogIsActivatedAgainWithTheNewFonts) {
  QMdiArea area;
  area.resize(1000, 800);
  area.show();
  auto* other = area.addSubWindow(new QWidget);
  other->show();
  auto* data = new frmDataWindow;
  QMdiSubWindow* dataFrame = area.addSubWindow(data);
  dataFrame->show();
  area.setActiveSubWindow(dataFrame);
  EXPECT_EQ(data->AppliedFontGeneration(), 1);

  test::NextModal modal([this](QWidget* w) {
    auto* dialog = qobject_cast<frmSetting*>(w);
    ASSERT_NE(dialog, nullptr);
    answer_ = QFont("DejaVu Serif", 17);
    dialog->cmdFontGrid->click();
    dialog->cmdOK->click();
  });
  ShowSettingWithFocusHop(&area);
  EXPECT_EQ(FontGeneration, 2);
  EXPECT_EQ(area.activeSubWindow(), dataFrame);
  EXPECT_EQ(data->AppliedFontGeneration(), 2);
  EXPECT_EQ(data->fgData->font().pointSize(), 17);
  EXPECT_EQ(area.subWindowList().size(), 2);  // the focus window is gone
}

}  // namespace
}  // namespace tarvik::core
