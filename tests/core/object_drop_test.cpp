// The statements that drop each kind of browser object, and the privilege
// probed before another user's object is dropped.
#include <gtest/gtest.h>

#include <stdexcept>

#include "core/globals.h"
#include "core/object_drop.h"

namespace tarvik::core {
namespace {

class ObjectDropTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedUser_ = CurrentUser;
    CurrentUser = "SCOTT";
  }
  void TearDown() override { CurrentUser = savedUser_; }

 private:
  QString savedUser_;
};

TEST_F(ObjectDropTest, KindsWithoutDropGoThroughTheirPackages) {
  struct Case {
    const char *type, *owner, *name, *statement;
  };
  const Case cases[] = {
      {"JOB QUEUE", "SCOTT", "Job #42", "begin sys.dbms_job.remove(42); end;"},
      {"JOB", "SCOTT", "NIGHTLY", "begin sys.dbms_scheduler.drop_job('SCOTT.NIGHTLY'); end;"},
      {"PROGRAM", "HR", "LOAD", "begin sys.dbms_scheduler.drop_program('HR.LOAD'); end;"},
      {"SCHEDULE", "HR", "it's", "begin sys.dbms_scheduler.drop_schedule('HR.\"it''s\"'); end;"},
      {"WINDOW", "SYS", "WEEKNIGHT_WINDOW", "begin sys.dbms_scheduler.drop_window('WEEKNIGHT_WINDOW'); end;"},
      {"WINDOW GROUP", "SYS", "MAINTENANCE_WINDOW_GROUP",
       "begin sys.dbms_scheduler.drop_window_group('MAINTENANCE_WINDOW_GROUP'); end;"},
      {"JOB CLASS", "SYS", "batch", "begin sys.dbms_scheduler.drop_job_class('\"batch\"'); end;"},
      {"QUEUE", "HR", "ORDERS_Q",
       "begin sys.dbms_aqadm.stop_queue('HR.ORDERS_Q'); sys.dbms_aqadm.drop_queue('HR.ORDERS_Q'); end;"},
      {"CONSUMER GROUP", "SYS", "BATCH_GROUP",
       "begin\r\n    sys.dbms_resource_manager.clear_pending_area();\r\n"
       "    sys.dbms_resource_manager.create_pending_area();\r\n"
       "    sys.dbms_resource_manager.delete_consumer_group\r\n"
       "           (consumer_group => 'BATCH_GROUP');\r\n"
       "    sys.dbms_resource_manager.submit_pending_area();\r\nend;"},
      {"RESOURCE PLAN", "SYS", "O'PLAN",
       "begin\r\n    sys.dbms_resource_manager.clear_pending_area();\r\n"
       "    sys.dbms_resource_manager.create_pending_area();\r\n"
       "    sys.dbms_resource_manager.delete_plan\r\n"
       "           (plan => 'O''PLAN');\r\n"
       "    sys.dbms_resource_manager.submit_pending_area();\r\nend;"},
      // Directories and contexts have no schema, though SYS owns them.
      {"DIRECTORY", "SYS", "DATA_DIR", "DROP DIRECTORY DATA_DIR"},
      {"CONTEXT", "SYS", "APP_CTX", "DROP CONTEXT APP_CTX"},
      {"DATABASE LINK", "PUBLIC", "LOOPBACK", "DROP PUBLIC DATABASE LINK LOOPBACK"},
      {"PACKAGE", "HR", "pkg", "DROP PACKAGE HR.\"pkg\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.statement);
    EXPECT_EQ(DropObjectStatement(c.type, c.owner, c.name), c.statement);
  }
  // A job node whose name carries no number is refused, never pasted.
  EXPECT_THROW(DropObjectStatement("JOB QUEUE", "SCOTT", "Job #1); drop table emp; --"), std::exception);
}

TEST_F(ObjectDropTest, ThePrivilegeThatDropsAnotherUsersObject) {
  struct Case {
    const char *type, *owner, *privilege;
  };
  const Case cases[] = {
      {"PACKAGE", "HR", "DROP ANY PROCEDURE"},     {"PACKAGE BODY", "HR", "DROP ANY PROCEDURE"},
      {"FUNCTION", "HR", "DROP ANY PROCEDURE"},    {"TYPE BODY", "HR", "DROP ANY TYPE"},
      {"TABLESPACE", "", "DROP TABLESPACE"},       {"PROFILE", "", "DROP PROFILE"},
      {"ROLE", "", "DROP ANY ROLE"},               {"SYNONYM", "PUBLIC", "DROP PUBLIC SYNONYM"},
      {"DATABASE LINK", "PUBLIC", "DROP PUBLIC DATABASE LINK"},
      {"TABLE", "HR", "DROP ANY TABLE"},           {"MATERIALIZED VIEW", "HR", "DROP ANY MATERIALIZED VIEW"},
      // No privilege lets anyone drop these: the server decides.
      {"DATABASE LINK", "HR", ""},                 {"JOB QUEUE", "HR", ""},
      {"JOB", "HR", ""},                           {"QUEUE", "HR", ""},
      {"RESOURCE PLAN", "SYS", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " of " + c.owner);
    EXPECT_EQ(DropPrivilege(c.type, c.owner), c.privilege);
  }
}

}  // namespace
}  // namespace tarvik::core
