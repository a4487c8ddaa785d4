// Labels stay clear of their fields whatever the font's width.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFont>
#include <QLabel>

#include "core/frmconnect.h"
#include "core/frmrename.h"
#include "core/frmsetting.h"
#include "platform/ui/controls.h"
#include "platform/ui/twips.h"

namespace tarvik::core {
namespace {

void ExpectClear(const QLabel* label, const QWidget* field) {
  SCOPED_TRACE(label->text().toStdString());
  EXPECT_GE(field->x() - (label->x() + label->width()), 3);
  EXPECT_GE(label->x(), 0);
}

TEST(LabelSpacing, LogonAndRenameLabelsEndBeforeTheirFields) {
  const QFont saved = QApplication::font();
  for (int points : {9, 12, 16}) {
    SCOPED_TRACE(points);
    QFont font = saved;
    font.setPointSize(points);
    QApplication::setFont(font);
    frmConnect logon;
    ExpectClear(logon.lblTitle[1], logon.txtUserName);
    ExpectClear(logon.lblTitle[2], logon.txtPassword);
    ExpectClear(logon.lblTitle[0], logon.cboDataSource);
    frmRename rename({});
    ExpectClear(rename.lblTitle[0], rename.txtNowName);
    ExpectClear(rename.lblTitle[2], rename.txtNewName);
    EXPECT_EQ(rename.txtNowName->x(), rename.txtNewName->x());
    frmSetting setting;
    ExpectClear(setting.lblTitle[3], setting.txtText);
  }
  QApplication::setFont(saved);
}

}  // namespace
}  // namespace tarvik::core
