#include <gtest/gtest.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QPointer>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>

#include "core/frmedit.h"
#include "core/globals.h"
#include "dialog_support.h"
#include "platform/oo4o/oo4o.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/message_box.h"
#include "platform/ui/rich_text.h"
#include "platform/ui/twips.h"
#include "support/demo_database.h"

namespace tarvik::core {
namespace {

class ValueViewerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ValueEditorText.clear();
    ValueEditorKind.clear();
    ValueEditorAccepted = false;
    ValueEditorRowset.reset();
  }
  void TearDown() override { ValueEditorRowset.reset(); }

  // A PNG of the given size in pixels written to "image.dat".
  qint64 writePicture(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    EXPECT_TRUE(image.save(folder_.filePath(PictureFileName), "PNG"));
    return QFile(folder_.filePath(PictureFileName)).size();
  }

  test::ScratchCurrentFolder folder_;
  ui::MsgBoxRecorder boxes_;
};

TEST(ValueViewerFormat, ByteCountsAreGroupedByThousands) {
  const struct {
    qint64 n;
    const char* text;
  } cases[] = {{0, "0"}, {999, "999"}, {1000, "1,000"}, {1234, "1,234"}, {1234567, "1,234,567"}};
  for (const auto& c : cases) EXPECT_EQ(FormatByteCount(c.n), c.text);
}

TEST_F(ValueViewerTest, ReadOnlyUseLocksTheTextAndClosingClearsTheResult) {
  ValueEditorText = QString(1234, QChar('x'));
  ValueEditorAccepted = true;
  frmEdit* viewer = SharedValueViewer();
  EXPECT_EQ(SharedValueViewer(), viewer);
  viewer->cmdOK->hide();
  test::NextModal modal([](QWidget* w) {
    auto* v = qobject_cast<frmEdit*>(w);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->cmdCancel->text(), "OK");
    EXPECT_TRUE(v->txtEdit->locked());
    EXPECT_EQ(v->lblLength->text(), "1,234 Bytes");
    v->cmdCancel->click();
  });
  ShowSharedValueViewer();
  EXPECT_EQ(ValueEditorText, "");
  EXPECT_FALSE(ValueEditorAccepted);
  // The next showing starts from a fresh window.
  QPointer<frmEdit> closed = viewer;
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(closed.isNull());
  frmEdit* fresh = SharedValueViewer();
  EXPECT_FALSE(fresh->cmdOK->isHidden());
  UnloadSharedValueViewer();
}

TEST_F(ValueViewerTest, EditInValueEditorWritesBackOnlyOnOk) {
  QLineEdit comment;
  comment.setText("old text");
  test::NextModal modal([](QWidget* w) {
    auto* v = qobject_cast<frmEdit*>(w);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->windowTitle(), "EMP Table Comment");
    EXPECT_EQ(v->cmdCancel->text(), "Cancel");
    EXPECT_FALSE(v->txtEdit->locked());
    EXPECT_EQ(v->txtEdit->text(), "old text");
    v->txtEdit->setText("새 설명");
    EXPECT_EQ(v->lblLength->text(), "7 Bytes");  // two bytes per Hangul syllable
    v->cmdOK->click();
  });
  EditInValueEditor(&comment, "EMP Table Comment");
  EXPECT_EQ(comment.text(), "새 설명");
  EXPECT_TRUE(ValueEditorAccepted);

  // Cancel, and the close box, leave the box as it was.
  for (bool viaCloseBox : {false, true}) {
    test::NextModal modal([viaCloseBox](QWidget* w) {
      auto* v = qobject_cast<frmEdit*>(w);
      ASSERT_NE(v, nullptr);
      v->txtEdit->setText("discarded");
      if (viaCloseBox)
        v->close();
      else
        v->cmdCancel->click();
    });
    ValueEditorAccepted = false;
    EditInValueEditor(&comment, " Table Comment");
    EXPECT_EQ(comment.text(), "새 설명") << viaCloseBox;
  }
}

// The text box shows every line break as CR LF; a value that holds bare
// LFs (a CLOB) counts them one byte each and gets them back on OK.
TEST_F(ValueViewerTest, LineBreaksCountAndComeBackAsTheValueHoldsThem) {
  const struct {
    QString value, length, typed, back;
  } cases[] = {
      {"a\nb\n새", "6 Bytes", "a\nb\nc\n", "a\nb\nc\n"},
      {"a\r\nb", "4 Bytes", "x\ny", "x\r\ny"},
      {"ab", "2 Bytes", "x\ny", "x\r\ny"},
  };
  for (const auto& c : cases) {
    ValueEditorText = c.value;
    test::NextModal modal([&](QWidget* w) {
      auto* v = qobject_cast<frmEdit*>(w);
      ASSERT_NE(v, nullptr);
      EXPECT_EQ(v->lblLength->text(), c.length);
      v->txtEdit->setText(c.typed);
      v->cmdOK->click();
    });
    ShowSharedValueViewer();
    EXPECT_EQ(ValueEditorText, c.back) << c.value.toStdString();
  }
}

TEST_F(ValueViewerTest, SmallPictureIsCentredWithItsFileSize) {
  const qint64 size = writePicture(40, 30);
  ValueEditorKind = "IMAGE";
  frmEdit viewer;
  viewer.cmdOK->hide();
  viewer.show();
  EXPECT_EQ(viewer.lblLength->text(), FormatByteCount(size) + " bytes");
  EXPECT_TRUE(viewer.picBorder->isVisible());
  EXPECT_FALSE(viewer.txtEdit->isVisible());
  EXPECT_FALSE(viewer.HScroll->isVisible());
  EXPECT_FALSE(viewer.VScroll->isVisible());
  const QRect frame = viewer.picBorder->rect();
  EXPECT_NEAR(viewer.picEdit->geometry().center().x(), frame.center().x(), 1);
  EXPECT_NEAR(viewer.picEdit->geometry().center().y(), frame.center().y(), 1);
  viewer.close();
  EXPECT_EQ(ValueEditorKind, "");
}

TEST_F(ValueViewerTest, LargePictureScrollsAndStaysFlushRightWhenWidened) {
  writePicture(1200, 900);
  ValueEditorKind = "IMAGE";
  frmEdit viewer;
  viewer.cmdOK->hide();
  viewer.show();
  ASSERT_TRUE(viewer.HScroll->isVisible());
  ASSERT_TRUE(viewer.VScroll->isVisible());
  EXPECT_TRUE(viewer.cmdHome->isVisible());
  EXPECT_EQ(viewer.picEdit->pos(), QPoint(0, 0));
  const int frameW = ui::Twips::width(viewer.picBorder);
  EXPECT_EQ(viewer.HScroll->maximum(), ui::Twips::width(viewer.picEdit) - frameW);

  viewer.HScroll->setValue(viewer.HScroll->maximum());
  EXPECT_EQ(viewer.picEdit->geometry().right(), viewer.picBorder->rect().right());
  viewer.resize(viewer.width() + 200, viewer.height());
  EXPECT_EQ(viewer.picEdit->geometry().right(), viewer.picBorder->rect().right());
  viewer.cmdHome->click();
  EXPECT_EQ(viewer.picEdit->pos(), QPoint(0, 0));
  viewer.resize(1500, 1200);  // the picture fits now: centred, no bars
  EXPECT_FALSE(viewer.HScroll->isVisible());
  EXPECT_FALSE(viewer.VScroll->isVisible());
  EXPECT_GE(viewer.picEdit->x(), 0);
  viewer.close();
}

TEST_F(ValueViewerTest, AfterAPictureClosedByItsCloseBoxTheNextViewerShowsText) {
  writePicture(20, 20);
  ValueEditorKind = "IMAGE";
  {
    frmEdit viewer;
    viewer.show();
    viewer.close();
  }
  ValueEditorText = "plain text";
  frmEdit next;
  next.show();
  EXPECT_TRUE(next.txtEdit->isVisible());
  EXPECT_FALSE(next.picBorder->isVisible());
  EXPECT_EQ(next.txtEdit->text(), "plain text");
  next.close();
}

// Nested tables come as dynasets from the OO4O worksheet.
class ValueViewerGridTest : public ValueViewerTest {
 protected:
  void SetUp() override {
    ValueViewerTest::SetUp();
    ASSERT_TRUE(demo_.isValid()) << demo_.error().toStdString();
    session_ = oo4o::CreateObject("OracleInProcServer.XOraSession");
    db_ = session_->OpenDatabase("ORCL", "scott/tiger");
    db_->ExecuteSQL("CREATE TABLE VV_DOCS (EMPNO NUMBER, SHORT_NAME VARCHAR2(100), LONG_NAME VARCHAR2(101),"
                    " BODY CLOB, PIC BLOB)");
    longText_.reserve(70001);
    for (int i = 0; i < 70000; ++i) longText_ += QChar(u'a' + i % 26);
    longText_ += QChar(u'한');
    QImage image(10, 10, QImage::Format_RGB32);
    image.fill(Qt::red);
    QBuffer buffer(&png_);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    db_->Parameters().Add("P_BODY", longText_, oo4o::ORAPARM_INPUT, oo4o::ORATYPE_CLOB);
    db_->Parameters().Add("P_PIC", png_, oo4o::ORAPARM_INPUT, oo4o::ORATYPE_BLOB);
    db_->ExecuteSQL("INSERT INTO VV_DOCS VALUES (7369, 'SMITH', 'CLERK', :P_BODY, :P_PIC)");
    db_->Parameters().Remove("P_BODY");
    db_->Parameters().Remove("P_PIC");
    db_->ExecuteSQL("INSERT INTO VV_DOCS (EMPNO, SHORT_NAME) VALUES (7499, 'ALLEN')");
  }
  void showRows(const QString& sql) {
    ValueEditorRowset = db_->CreateDynaset(sql, oo4o::ORADYN_READONLY);
    ValueEditorKind = "TABLE";
    viewer_ = std::make_unique<frmEdit>();
    viewer_->cmdOK->hide();
    viewer_->show();
  }
  // What the nested viewer of a cell shows: its text, or its size label for a picture.
  QString nestedShows(int row, int col) {
    QString shown = "(no viewer)";
    test::NextModal modal([this, &shown](QWidget* w) {
      auto* v = qobject_cast<frmEdit*>(w);
      if (!v || v == viewer_.get()) return;
      shown = v->picBorder->isVisible() ? v->lblLength->text() : v->txtEdit->text();
      v->cmdCancel->click();
    });
    viewer_->fgEdit_CellButtonClick(row, col);
    return shown;
  }

  test::DemoDatabase demo_;
  std::shared_ptr<oo4o::OraSession> session_;
  std::shared_ptr<oo4o::OraDatabase> db_;
  std::unique_ptr<frmEdit> viewer_;
  QString longText_;
  QByteArray png_;
};

TEST_F(ValueViewerGridTest, RowsAreListedWithProperCaseHeadersAndCellButtons) {
  showRows("SELECT EMPNO, SHORT_NAME, LONG_NAME, BODY, PIC FROM VV_DOCS ORDER BY EMPNO");
  ui::FlexGrid* g = viewer_->fgEdit;
  EXPECT_TRUE(g->isVisible());
  EXPECT_FALSE(viewer_->txtEdit->isVisible());
  EXPECT_EQ(viewer_->lblLength->text(), "bytes");
  ASSERT_EQ(g->cols(), 8);
  ASSERT_EQ(g->rows(), 3);
  EXPECT_TRUE(g->colHidden(0));
  EXPECT_TRUE(g->colHidden(1));
  const char* headers[] = {"Flag", "Bookmark", "No", "Empno", "Short_name", "Long_name", "Body", "Pic"};
  for (int c = 0; c < 8; ++c) EXPECT_EQ(g->textMatrix(0, c), headers[c]);
  EXPECT_EQ(g->textMatrix(1, 2), "1");
  EXPECT_EQ(g->textMatrix(2, 2), "2");
  EXPECT_EQ(g->textMatrix(1, 3), "7369");
  EXPECT_EQ(g->textMatrix(1, 4), "SMITH");
  EXPECT_EQ(g->textMatrix(2, 5), "");
  EXPECT_EQ(g->textMatrix(1, 6), "{CLOB}");
  EXPECT_EQ(g->textMatrix(2, 7), "{BLOB}");
  EXPECT_EQ(g->colAlignment(3), ui::flexAlignRightCenter);
  EXPECT_EQ(g->colComboList(4), "");     // VARCHAR2(100)
  EXPECT_EQ(g->colComboList(5), "...");  // VARCHAR2(101)
  EXPECT_EQ(g->colComboList(6), "...");
  EXPECT_EQ(boxes_.count(), 0);
}

TEST_F(ValueViewerGridTest, CellButtonsOpenTheLobOfTheirRow) {
  showRows("SELECT EMPNO, SHORT_NAME, LONG_NAME, BODY, PIC FROM VV_DOCS ORDER BY EMPNO");
  EXPECT_EQ(nestedShows(1, 6), longText_);  // longer than one 64000-character piece
  EXPECT_EQ(nestedShows(2, 6), "");         // a null CLOB
  EXPECT_EQ(nestedShows(1, 7), FormatByteCount(png_.size()) + " bytes");
  QFile picture(PictureFileName);
  ASSERT_TRUE(picture.open(QIODevice::ReadOnly));
  EXPECT_EQ(picture.readAll(), png_);
  EXPECT_EQ(nestedShows(1, 5), "CLERK");  // a long character value shows the cell's text
  EXPECT_EQ(ValueEditorKind, "");
  EXPECT_EQ(boxes_.count(), 0);
}

TEST_F(ValueViewerGridTest, AnEmptyRowsetShowsHeadersAndFourEmptyRows) {
  showRows("SELECT EMPNO, BODY FROM VV_DOCS WHERE 1 = 0");
  EXPECT_EQ(viewer_->fgEdit->rows(), 5);
  EXPECT_EQ(viewer_->fgEdit->textMatrix(0, 4), "Body");
  EXPECT_EQ(viewer_->fgEdit->textMatrix(1, 3), "");
}

TEST_F(ValueViewerGridTest, LongCellsOpenTheirValue) {
  db_->ExecuteSQL("CREATE TABLE VV_NOTES (ID NUMBER, NOTE LONG)");
  db_->ExecuteSQL("INSERT INTO VV_NOTES VALUES (1, 'first note')");
  db_->ExecuteSQL("INSERT INTO VV_NOTES VALUES (2, NULL)");
  showRows("SELECT ID, NOTE FROM VV_NOTES ORDER BY ID");
  EXPECT_EQ(viewer_->fgEdit->textMatrix(1, 4), "{Long}");
  EXPECT_EQ(viewer_->fgEdit->colComboList(4), "...");
  EXPECT_EQ(nestedShows(2, 4), "");
  EXPECT_EQ(nestedShows(1, 4), "first note");
  EXPECT_EQ(boxes_.count(), 0);
}

TEST_F(ValueViewerGridTest, AnUnlistedTypeIsReportedOnceAndShownByItsCode) {
  showRows("SELECT ROWID, EMPNO FROM VV_DOCS ORDER BY EMPNO");
  ASSERT_EQ(boxes_.count(), 1);
  EXPECT_EQ(boxes_.last().prompt, "OraIDataType Value : 104");
  EXPECT_EQ(boxes_.last().title, "Tarvik");
  EXPECT_EQ(boxes_.last().icon(), 0);
  EXPECT_EQ(viewer_->fgEdit->textMatrix(1, 3), "OralDatatype : 104");
  EXPECT_EQ(viewer_->fgEdit->textMatrix(2, 3), "OralDatatype : 104");
  EXPECT_EQ(viewer_->fgEdit->textMatrix(2, 4), "7499");
}

TEST_F(ValueViewerGridTest, ANestedTableCellGivesANoticeAndNoViewer) {
  showRows("SELECT EMPNO, BODY FROM VV_DOCS ORDER BY EMPNO");
  viewer_->fgEdit->setTextMatrix(1, 4, "{Table}");
  EXPECT_EQ(nestedShows(1, 4), "(no viewer)");
  ASSERT_EQ(boxes_.count(), 1);
  EXPECT_EQ(boxes_.last().title, "작업지시");
}

TEST_F(ValueViewerGridTest, AFailingCellButtonReportsAndOpensNoViewer) {
  showRows("SELECT EMPNO, BODY FROM VV_DOCS ORDER BY EMPNO");
  viewer_->fgEdit->setTextMatrix(1, 1, "99");  // a bookmark of no row
  EXPECT_EQ(nestedShows(1, 4), "(no viewer)");
  ASSERT_EQ(boxes_.count(), 1);
  EXPECT_EQ(boxes_.last().title, "작업오류");
}

}  // namespace
}  // namespace tarvik::core
