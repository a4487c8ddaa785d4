// The OO4O worksheet's cell buttons: each large value is read from the
// server into the value viewer: a CLOB whole, pictures through
// "image.dat", the rows of a nested table.

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPixmap>

#include "oo4o_fixture.h"
#include "platform/win/files.h"

namespace tarvik::worksheets {
namespace {

class OO4OValueViewerTest : public OO4OWorksheetTest {
 protected:
  // The brochures, one row each: id, text, cover, scan, attachments.
  std::unique_ptr<frmSQLWindowOO4O> Brochures() {
    auto window = Open(QStringLiteral(
        "SELECT BROCHURE_ID, BODY_TEXT, COVER, SCAN, ATTACHMENTS FROM PM.BROCHURES ORDER BY BROCHURE_ID"));
    EXPECT_EQ(window->fg()->rows(), 4) << window->statusText().toStdString();
    return window;
  }
  static QSize PictureSize(core::frmEdit& v) { return v.picEdit->pixmap().size(); }
};

TEST_F(OO4OValueViewerTest, AClobOfFiveMegabytesArrivesWhole) {
  QString body;
  body.reserve(5000000);
  for (int i = 0; body.size() < 5000000; ++i) body += QStringLiteral("line %1 of a long brochure text\n").arg(i, 6, 10, QChar('0'));
  body.truncate(5000000);
  {
    auto writer = oo4o::CreateObject(QStringLiteral("OracleInProcServer.XOraSession"))
                      ->OpenDatabase(QStringLiteral("ORCL"), QStringLiteral("SCOTT/TIGER"));
    writer->Parameters().Add(QStringLiteral("P_BODY"), body, oo4o::ORAPARM_INPUT, oo4o::ORATYPE_CLOB);
    writer->ExecuteSQL(QStringLiteral("INSERT INTO PM.BROCHURES (BROCHURE_ID, TITLE, BODY_TEXT) VALUES (9, 'Long', :P_BODY)"));
  }
  auto window = Open(QStringLiteral("SELECT BROCHURE_ID, BODY_TEXT FROM PM.BROCHURES WHERE BROCHURE_ID IN (2, 3, 9) ORDER BY 1"));
  ASSERT_EQ(window->fg()->rows(), 4);
  // A line break counts as the one LF the CLOB holds, though the text box shows CR LF.
  const QString shownLength = core::FormatByteCount(body.size()) + QStringLiteral(" Bytes");
  const struct {
    int row;
    QString length;
  } cases[] = {{3, shownLength}, {1, "0 Bytes"}, {2, "0 Bytes"}};  // whole, empty, NULL
  for (const auto& c : cases) {
    QString shown;
    EXPECT_TRUE(ClickButton(*window, c.row, 4, [&](core::frmEdit& v) {
      shown = core::ValueEditorText;
      EXPECT_EQ(v.lblLength->text(), c.length);
      EXPECT_EQ(v.cmdCancel->text(), "OK");
      EXPECT_TRUE(v.cmdOK->isHidden());
    })) << c.row;
    EXPECT_EQ(shown.size(), c.row == 3 ? body.size() : 0) << c.row;
    if (c.row == 3) {
      EXPECT_TRUE(shown == body) << "the text read back exactly";
    }
  }
  EXPECT_EQ(boxes_->count(), 0);
}

TEST_F(OO4OValueViewerTest, BlobAndBFilePicturesGoThroughImageDat) {
  auto window = Brochures();
  const QString imageDat = win::ImageDatPath();
  const struct {
    int col;
    QSize size;
    const char* length;
  } cases[] = {{5, QSize(40, 30), "118 bytes"}, {6, QSize(120, 80), "232 bytes"}, {5, QSize(40, 30), "118 bytes"}};
  for (const auto& c : cases) {
    EXPECT_TRUE(ClickButton(*window, 1, c.col, [&](core::frmEdit& v) {
      EXPECT_EQ(PictureSize(v), c.size);
      EXPECT_EQ(v.lblLength->text(), c.length);
      EXPECT_FALSE(v.picBorder->isHidden());
    })) << c.col;
    EXPECT_EQ(QFile(imageDat).size(), QString::fromLatin1(c.length).split(' ')[0].toLongLong()) << "replaced each time";
  }
  EXPECT_EQ(boxes_->count(), 0);

  // An empty BLOB is an empty picture; NULL values and a missing file
  // are errors, and no viewer opens.
  EXPECT_TRUE(ClickButton(*window, 2, 5, [](core::frmEdit& v) { EXPECT_EQ(v.lblLength->text(), "0 bytes"); }));
  Dba().execute("UPDATE PM.BROCHURES SET SCAN = BFILENAME('PM_MEDIA', 'missing.png') WHERE BROCHURE_ID = 2");
  Execute(*window, window->txtSQL()->text());
  EXPECT_FALSE(ClickButton(*window, 3, 5));
  EXPECT_FALSE(ClickButton(*window, 3, 6));
  EXPECT_FALSE(ClickButton(*window, 2, 6));
  ASSERT_EQ(boxes_->count(), 3);
  EXPECT_EQ(boxes_->last().title, "작업오류");
  EXPECT_EQ(boxes_->last().prompt, "ORA-22288: file or LOB operation FILEOPEN failed\nNo such file or directory");
}

TEST_F(OO4OValueViewerTest, OtherCellsShowTheirOwnTextAndAnUnwritablePictureFileIsReported) {
  const QString longText = QString(150, QChar('y'));
  auto window = Open(QStringLiteral("SELECT RPAD('y', 150, 'y') AS LONG_TEXT, PM.TEXTDOC_TYP('a', NULL) AS DOC FROM DUAL"));
  ASSERT_EQ(window->fg()->colComboList(3), "...");
  EXPECT_EQ(window->fg()->textMatrix(1, 4), "{Object}");
  for (int col : {3, 4}) {
    EXPECT_TRUE(ClickButton(*window, 1, col, [&](core::frmEdit& v) {
      EXPECT_EQ(v.txtEdit->text(), col == 3 ? longText : QStringLiteral("{Object}"));
    }));
  }

  // "image.dat" taken by a folder: the reason in the error box, no viewer.
  ASSERT_TRUE(QDir().mkdir(QStringLiteral("image.dat")));
  auto brochures = Brochures();
  EXPECT_FALSE(ClickButton(*brochures, 1, 5));
  ASSERT_EQ(boxes_->count(), 1);
  EXPECT_EQ(boxes_->last().title, "작업오류");
  EXPECT_TRUE(boxes_->last().prompt.startsWith("Cannot write file")) << boxes_->last().prompt.toStdString();
}

TEST_F(OO4OValueViewerTest, ANestedTableShowsItsRowsAndTheirOwnValues) {
  auto window = Brochures();
  EXPECT_TRUE(ClickButton(*window, 1, 7, [&](core::frmEdit& v) {
    ui::FlexGrid* g = v.fgEdit;
    EXPECT_FALSE(g->isHidden());
    ASSERT_EQ(g->rows(), 3);
    ASSERT_EQ(g->cols(), 5);
    EXPECT_EQ(g->textMatrix(0, 3), "Document_typ");
    EXPECT_EQ(g->textMatrix(0, 4), "Formatted_doc");
    EXPECT_EQ(g->textMatrix(1, 3), "PNG");
    EXPECT_EQ(g->textMatrix(1, 4), "{BLOB}");
    EXPECT_EQ(g->textMatrix(2, 3), "TXT");
    // The attachment's picture, through the viewer's own button.
    test::NextModal picture([](QWidget* w) {
      auto* nested = qobject_cast<core::frmEdit*>(w);
      ASSERT_NE(nested, nullptr);
      EXPECT_EQ(nested->picEdit->pixmap().size(), QSize(16, 16));
      EXPECT_EQ(nested->lblLength->text(), "116 bytes");
      nested->cmdCancel->click();
    });
    v.fgEdit_CellButtonClick(1, 4);
    EXPECT_TRUE(picture.fired());
  }));
  EXPECT_EQ(core::ValueEditorKind, "") << "the viewer empties it";
  ASSERT_TRUE(core::ValueEditorRowset) << "the rows stay set";

  // An empty collection lists no row; a NULL one neither.
  for (int row : {2, 3}) {
    EXPECT_TRUE(ClickButton(*window, row, 7, [](core::frmEdit& v) { EXPECT_EQ(v.fgEdit->rows(), 5) << "the empty grid"; }));
  }
  EXPECT_EQ(boxes_->count(), 0);
}

}  // namespace
}  // namespace tarvik::worksheets
