#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QTimer>
#include <QMessageBox>

#include "platform/ui/common_dialog.h"
#include "platform/ui/icon_registry.h"
#include "platform/ui/message_box.h"
#include "platform/ui/platform_error.h"
#include "platform/ui/ui_services.h"

namespace tarvik::ui {
namespace {

TEST(MsgBox, RecorderAnswersInOrderThenWithTheDefaultButton) {
  MsgBoxRecorder boxes;
  boxes.answer(vbNo);
  EXPECT_EQ(MsgBox("Exit Tarvik, are you sure?      ", vbYesNo + vbQuestion, "확인작업"), vbNo);
  EXPECT_EQ(boxes.last().prompt, "Exit Tarvik, are you sure?      ");
  EXPECT_EQ(boxes.last().title, "확인작업");
  EXPECT_EQ(boxes.last().icon(), vbQuestion);
  EXPECT_EQ(boxes.last().buttons(), vbYesNo);
  EXPECT_EQ(MsgBox("again", vbYesNo + vbDefaultButton2), vbNo);
  EXPECT_EQ(MsgBox("plain"), vbOK);
  EXPECT_EQ(boxes.last().title, "Tarvik");
  EXPECT_EQ(boxes.count(), 3);
}

TEST(MsgBox, RecordersNestAndRestoreThePreviousHandler) {
  MsgBoxRecorder outer;
  {
    MsgBoxRecorder inner;
    MsgBox("inner");
    EXPECT_EQ(inner.count(), 1);
  }
  MsgBox("outer");
  EXPECT_EQ(outer.count(), 1);
  EXPECT_EQ(outer.last().prompt, "outer");
}

TEST(MsgBox, RealBoxShowsTextWithLineBreaksAndMapsTheButtonPressed) {
  QString seenText, seenTitle;
  QMessageBox::Icon seenIcon = QMessageBox::NoIcon;
  QTimer::singleShot(0, [&] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
        seenText = box->text();
        seenTitle = box->windowTitle();
        seenIcon = box->icon();
        box->button(QMessageBox::No)->click();
      }
    }
  });
  EXPECT_EQ(MsgBox("line 1\r\nline 2  ", vbYesNo + vbCritical, "경고"), vbNo);
  EXPECT_EQ(seenText, "line 1\nline 2  ");
  EXPECT_EQ(seenTitle, "경고");
  EXPECT_EQ(seenIcon, QMessageBox::Critical);
}

TEST(CommonDialog, FiltersConvertAndCancelEmptiesTheName) {
  EXPECT_EQ(qtFileFilter("SQL Script (*.sql)|*.sql|All Files (*.*)|*.*"),
            "SQL Script (*.sql) (*.sql);;All Files (*.*) (*)");
  EXPECT_EQ(qtFileFilter("Programs|*.fnc;*.prc"), "Programs (*.fnc *.prc)");

  FileDialogCall seen;
  QString answer = "/tmp/out";
  setFileDialogHandler([&](const FileDialogCall& call) {
    seen = call;
    return answer;
  });
  CommonDialog dlg;
  dlg.filter = "Dump File (*.dmp)|*.dmp";
  dlg.defaultExt = ".dmp";
  ASSERT_TRUE(dlg.showSave());
  EXPECT_TRUE(seen.save);
  EXPECT_EQ(dlg.fileName, "/tmp/out.dmp");
  answer.clear();
  EXPECT_FALSE(dlg.showOpen());
  EXPECT_FALSE(seen.save);
  EXPECT_EQ(dlg.fileName, "");
  dlg.cancelError = true;
  EXPECT_THROW(dlg.showOpen(), DialogCancelled);
  setFileDialogHandler({});
}

TEST(CommonDialog, FontDialogPresetsAndReadsTheSixProperties) {
  QFont given;
  setFontDialogHandler([&](const QFont& initial) -> std::optional<QFont> {
    given = initial;
    QFont f = initial;
    f.setItalic(true);
    return f;
  });
  CommonDialog dlg;
  dlg.fontName = "Arial";
  dlg.fontSize = 9;
  dlg.fontBold = true;
  ASSERT_TRUE(dlg.showFont());
  EXPECT_TRUE(given.bold());
  EXPECT_DOUBLE_EQ(given.pointSizeF(), 9);
  EXPECT_TRUE(dlg.fontItalic);
  EXPECT_TRUE(dlg.fontBold);
  setFontDialogHandler([](const QFont&) { return std::nullopt; });
  EXPECT_FALSE(dlg.showFont());
  setFontDialogHandler({});
}

TEST(Hourglass, DoesNotNestAndIsRestoredWhenWorkThrows) {
  try {
    HourglassGuard outer;
    MousePointer::setHourglass(true);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    throw PlatformError("work failed");
  } catch (const PlatformError&) {
  }
  EXPECT_FALSE(MousePointer::isHourglass());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST(Clipboard, SetsAndClearsPlainText) {
  Clipboard::setText("SCOTT.EMP");
  EXPECT_EQ(Clipboard::getText(), "SCOTT.EMP");
  Clipboard::clear();
  EXPECT_EQ(Clipboard::getText(), "");
}

TEST(ImageList1, HasEveryKindWithItsErrorFormAndTypeKeysFallBack) {
  const IconRegistry& list = ImageList1();
  EXPECT_EQ(list.count(), 99);
  for (const char* k : {"table", "materialized_view", "database_link", "table_iot", "user", "object_type"}) {
    EXPECT_TRUE(list.has(k)) << k;
    EXPECT_TRUE(list.has(QString(k) + "_error")) << k;
  }
  for (const char* k : {"package_procedure", "recyclebin", "column_rowid", "db", "system"}) {
    EXPECT_TRUE(list.has(k)) << k;
    EXPECT_FALSE(list.has(QString(k) + "_error")) << k;
  }
  EXPECT_FALSE(list.get("table").pixmap(16, 16).toImage() == list.get("table_error").pixmap(16, 16).toImage());
  EXPECT_THROW(list.get("no_such"), PlatformError);
  EXPECT_EQ(TypeIconKey("PACKAGE BODY", false), "package_body");
  EXPECT_EQ(TypeIconKey("JOB QUEUE", true), "job_queue_error");
  EXPECT_EQ(TypeIconKey("LOB", false), "object");
  EXPECT_EQ(TypeIconKey("LOB", true), "object_error");
  EXPECT_TRUE(ToolbarImages().has("stepinto"));
}

}  // namespace
}  // namespace tarvik::ui
