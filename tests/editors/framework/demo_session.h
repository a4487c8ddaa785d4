#pragma once
// A fresh copy of the demo database with a logon on the main connection,
// for the framework's tests; every message box is recorded.

#include <gtest/gtest.h>

#include "core/globals.h"
#include "core/logon.h"
#include "platform/ado/connection.h"
#include "platform/ado/recordset.h"
#include "platform/ui/message_box.h"
#include "support/demo_database.h"
#include "support/program_folder.h"

namespace tarvik::test {

class DemoSession : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(db.isValid()) << db.error().toStdString();
    core::ProgramFolder = folder.path();
  }
  void TearDown() override { core::Disconnect(); }

  // Logs on anew as the user.
  void LogOn(const QString& user, const QString& password) {
    core::Disconnect();
    core::LogOn(user, password, "ORCL", core::MainConnection);
    ASSERT_TRUE(core::MainConnection && core::CurrentUser == user) << user.toStdString();
  }
  // The first column of a query's first row, "" for none.
  static QString Value(const QString& sql) {
    ado::Recordset rs = core::MainConnection->Execute(sql);
    return rs.Eof() ? QString() : rs.Fields(0).Value().toString();
  }
  // The OBJECT_ID of an object the user can see.
  static QString ObjectId(const QString& owner, const QString& name, const QString& type) {
    return Value("SELECT OBJECT_ID FROM ALL_OBJECTS WHERE OWNER = '" + owner + "' AND OBJECT_NAME = '" + name +
                 "' AND OBJECT_TYPE = '" + type + "'");
  }

  DemoDatabase db;
  TempProgramFolder folder;
  ui::MsgBoxRecorder boxes;
};

}  // namespace tarvik::test
