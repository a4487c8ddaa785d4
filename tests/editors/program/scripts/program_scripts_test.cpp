// The scripts of the context, database link, directory, library, job and
// queue editors from plain state, without a window: new objects, changed
// and unchanged ones, and the refusals.

#include <gtest/gtest.h>

#include <functional>

#include "core/globals.h"
#include "core/runtime_error.h"
#include "editors/program/program_scripts.h"
#include "editors/framework/qstring_printer.h"

namespace tarvik::editors {
namespace {

// A field as typed into a new window (no loaded value), loaded and left,
// or loaded and changed.
ScriptField Typed(const char* text) { return {QString::fromUtf8(text), QString(), false}; }
// Text and loaded value are the same, which is how a builder sees a field that was left alone.
ScriptField Loaded(const char* text) { return {QString::fromUtf8(text), QString::fromUtf8(text), false}; }
ScriptField Changed(const char* text, const char* loaded) {
  return {QString::fromUtf8(text), QString::fromUtf8(loaded), false};
}
// A combo box's field that is one of its list's items.
ScriptField Listed(ScriptField field) {
  // The field is passed by value, so Listed can wrap Typed, Loaded or Changed without altering a
  // field the caller keeps.
  field.listed = true;
  return field;
}
// A check box: its value and the value it was loaded with.
ScriptField Check(bool on, bool loaded) { return {on ? "1" : "0", loaded ? "1" : "0", false}; }

// The text, the refusal and the notice of one answer, on one line each.
QString Answer(const BuiltScript& built) {
  // All three parts are put into one string, so a comparison of the text also fails on a refusal
  // or notice that was not expected.
  return built.text + "\n[refused: " + built.refusal + "]\n[notice: " + built.notices.join(QStringLiteral("; ")) + "]";
}
// The expected answer when a script is built without a refusal or a notice. An empty text stands
// for an alter with nothing to do.
QString Text(const QString& text) { return text + "\n[refused: ]\n[notice: ]"; }
// A refusal must come with no script text at all. The notices are compared without the blanks that
// the windows put around them.
QString Refusal(const char* notice) { return "\n[refused: " + QString::fromUtf8(notice) + "]\n[notice: ]"; }

// One builder's answer and the answer expected, whole.
struct Case {
  const char* what;
  // The builders run while a test's array is being filled, before any comparison. One that throws
  // would end the test there, so the throwing cases are kept out of these tables and go through
  // Thrown.
  BuiltScript built;
  QString expected;
};
// The array is taken by reference so that N, its length, is deduced and a new row needs no count.
// A failed row does not stop the others, and its label tells which one it was.
template <size_t N>
void ExpectAnswers(const Case (&cases)[N]) {
  for (const Case& c : cases) EXPECT_EQ(Answer(c.built), c.expected) << c.what;
}

// What a builder throws for a typed name that is no identifier.
QString Thrown(const std::function<BuiltScript()>& build) {
  // The builder is passed as a function so that it runs inside this try block. If it returns
  // normally, the marker text below comes back and the comparison fails with a readable value.
  try {
    build();
  } catch (const std::exception& e) {
    return core::ErrorDescription(e);
  }
  return "(nothing thrown)";
}

// The builders depend on the global CurrentUser, for instance to decide whether a library's owner
// is written. Each test therefore runs as SYSTEM, and the value found before is put back
// afterwards so that other tests in the same program are not affected.
class ProgramScriptsTest : public ::testing::Test {
 protected:
  void SetUp() override { core::CurrentUser = "SYSTEM"; }
  void TearDown() override { core::CurrentUser = saved_; }

 private:
  // Initialised when the test object is constructed, which is before SetUp, so it holds the user
  // from before the change to SYSTEM.
  QString saved_ = core::CurrentUser;
};

TEST_F(ProgramScriptsTest, ContextCreateAndReplace) {
  const ContextScriptState created{Typed("NEW_CTX"), Listed(Typed("SCOTT")), Listed(Typed("APP_CTX_PKG")), Typed("")};
  // The lower-case name is chosen to show quoting: an unquoted app_ctx would be read by the server
  // as APP_CTX, another name.
  ContextScriptState loaded{Loaded("app_ctx"), Listed(Loaded("SCOTT")), Listed(Loaded("APP_CTX_PKG")),
                            Listed(Loaded("ACCESSED LOCALLY"))};
  ContextScriptState retyped = loaded;
  retyped.type = Listed(Changed("INITIALIZED EXTERNALLY", "ACCESSED LOCALLY"));
  ContextScriptState repackaged = loaded;
  // The package is typed and not marked as listed, so its mixed case goes out as Other_Pkg without
  // quotes, unlike the loaded name beside it.
  repackaged.packageName = Changed("Other_Pkg", "APP_CTX_PKG");
  // Each copy loses one field and keeps the others, so each one reaches a different refusal.
  ContextScriptState noName = created, noOwner = created, noPackage = created;
  noName.name = Typed("");
  noOwner.packageOwner = Typed("");
  noPackage.packageName = Typed("");
  const Case cases[] = {
      {"new, no type", CreateContextScript(created),
       Text("/* Create or replace Context Script */\r\nCREATE OR REPLACE CONTEXT NEW_CTX USING SCOTT.APP_CTX_PKG")},
      // A loaded name is quoted as the dictionary keeps it; the default type adds nothing.
      {"loaded", CreateContextScript(loaded),
       Text("/* Create or replace Context Script */\r\n"
            "CREATE OR REPLACE CONTEXT \"app_ctx\" USING SCOTT.APP_CTX_PKG")},
      {"unchanged", AlterContextScript(loaded), Text("")},
      {"another type", AlterContextScript(retyped),
       Text("/* Create or replace Context Script */\r\n"
            "CREATE OR REPLACE CONTEXT \"app_ctx\" USING SCOTT.APP_CTX_PKG INITIALIZED EXTERNALLY")},
      {"a typed package", AlterContextScript(repackaged),
       Text("/* Create or replace Context Script */\r\n"
            "CREATE OR REPLACE CONTEXT \"app_ctx\" USING SCOTT.Other_Pkg")},
      {"no name", CreateContextScript(noName), Refusal("Context Name 을 입력하세요!")},
      {"no package owner", CreateContextScript(noOwner), Refusal("Package Owner 를 선택하세요!!")},
      {"no package", CreateContextScript(noPackage), Refusal("Package 를 선택하세요!!")},
  };
  ExpectAnswers(cases);

  ContextScriptState injected = created;
  // A character that is not allowed in a name makes the builder throw, where an empty field gives
  // a refusal. The message repeats the name and tells which character was wrong.
  injected.packageName = Typed("P; DROP USER HR");
  EXPECT_EQ(Thrown([&] { return CreateContextScript(injected); }),
            "The name P; DROP USER HR is not valid: the character ; is allowed only in a name enclosed in double "
            "quotes.");
}

TEST_F(ProgramScriptsTest, DatabaseLinkCreateNoticesAndReplace) {
  // The order is name, connect user and password, authentication user and password, and connect
  // string. The apostrophe in OR'CL must come out doubled in the USING clause.
  DBLinkScriptState created{Typed("to_hr.world"), Typed("HR"), Typed("HR"), Typed(""), Typed(""), Typed("OR'CL")};
  DBLinkScriptState sharedPublic = created;
  // With currentUser set, CONNECT TO CURRENT_USER takes the place of a user and password. That is
  // why the connect fields can be emptied on the next line without causing a notice, while the
  // shared link still needs its authentication pair.
  sharedPublic.publicLink = sharedPublic.shared = sharedPublic.currentUser = true;
  sharedPublic.connectUser = sharedPublic.connectPassword = Typed("");
  sharedPublic.authUser = sharedPublic.authPassword = Typed("AUTH");
  DBLinkScriptState noAuth = sharedPublic;
  // One half of the pair is enough to cause the notice: the user AUTH remains and the password
  // alone is missing.
  noAuth.authPassword = Typed("");
  // The loaded link has a user but no password. Left unchanged this is no matter, since the alter
  // text is empty, but a create script from it has a gap after IDENTIFIED BY and carries a notice.
  const DBLinkScriptState loaded{Loaded("LOOPBACK"), Loaded("SCOTT"), Loaded(""), Loaded(""), Loaded(""),
                                 Loaded("ORCL"), true};
  DBLinkScriptState reconnected = loaded;
  reconnected.connectUser = Changed("HR", "SCOTT");
  // The new password is given together with the new user, so the rebuilt statement is complete and
  // the expected answer has no notice.
  reconnected.connectPassword = Changed("SECRET", "");
  DBLinkScriptState noName = created, noString = created;
  noName.name = Typed("");
  noString.connectString = Typed("");
  const Case cases[] = {
      {"new, private", CreateDBLinkScript(created),
       Text("/* Create or replace Database Link Script */\r\nCREATE DATABASE LINK to_hr.world\r\n"
            "CONNECT TO HR IDENTIFIED BY HR\r\nUSING 'OR''CL'")},
      {"shared, public, current user", CreateDBLinkScript(sharedPublic),
       Text("/* Create or replace Database Link Script */\r\nCREATE SHARED PUBLIC DATABASE LINK to_hr.world\r\n"
            "CONNECT TO CURRENT_USER \r\nAUTHENTICATED BY AUTH IDENTIFIED BY AUTH\r\nUSING 'OR''CL'")},
      // Missing credentials are told, and the text still comes.
      {"no authentication password", CreateDBLinkScript(noAuth),
       "/* Create or replace Database Link Script */\r\nCREATE SHARED PUBLIC DATABASE LINK to_hr.world\r\n"
       "CONNECT TO CURRENT_USER \r\nAUTHENTICATED BY AUTH IDENTIFIED BY \r\nUSING 'OR''CL'\n[refused: ]\n"
       "[notice: Authentication User / Password 를 입력하세요!]"},
      {"loaded, no password", CreateDBLinkScript(loaded),
       "/* Create or replace Database Link Script */\r\nCREATE PUBLIC DATABASE LINK LOOPBACK\r\n"
       "CONNECT TO SCOTT IDENTIFIED BY \r\nUSING 'ORCL'\n[refused: ]\n"
       "[notice: Connect User / Password 를 입력하세요!]"},
      {"unchanged", AlterDBLinkScript(loaded), Text("")},
      {"another connect user", AlterDBLinkScript(reconnected),
       Text("/* Create or replace Database Link Script */\r\nCREATE PUBLIC DATABASE LINK LOOPBACK\r\n"
            "CONNECT TO HR IDENTIFIED BY SECRET\r\nUSING 'ORCL'")},
      {"no name", CreateDBLinkScript(noName), Refusal("Database Link Name 을 입력하세요!")},
      {"no connect string", CreateDBLinkScript(noString), Refusal("Connect String을 입력하세요!")},
  };
  ExpectAnswers(cases);

  DBLinkScriptState injected = created;
  // A blank ends a password that is not in double quotes, and the rest would be read as part of
  // the statement. The expected message says "The password" and does not repeat what was typed,
  // unlike the message for a name.
  injected.connectPassword = Typed("x USING 'EVIL'");
  EXPECT_EQ(Thrown([&] { return CreateDBLinkScript(injected); }),
            "The password is not valid: a blank is allowed only in a name enclosed in double quotes.");
}

TEST_F(ProgramScriptsTest, DirectoryAndLibraryCreateAndReplace) {
  const DirectoryScriptState directory{Typed("NEW_DIR"), Typed("/u01/app/it's")};
  const DirectoryScriptState loadedDirectory{Loaded("DATA_DIR"), Loaded("data")};
  const DirectoryScriptState movedDirectory{Loaded("DATA_DIR"), Changed("/u02", "data")};
  // The owner SYS differs from CurrentUser, which is SYSTEM, so the statement names SYS.mylib.
  // Backslashes in the path pass through unchanged.
  const LibraryScriptState library{Loaded("SYS"), Typed("mylib"), Typed("C:\\lib\\my.dll")};
  // Here the owner is CurrentUser itself, so the name is written without it.
  const LibraryScriptState ownLibrary{Loaded("SYSTEM"), Loaded("EXT_LIB"), Loaded("/opt/ext/libext.so")};
  // The path differs from its loaded value by more than the apostrophe, but the apostrophe is what
  // must be doubled: lib'v2.so becomes lib''v2.so.
  const LibraryScriptState movedLibrary{Loaded("SYSTEM"), Loaded("EXT_LIB"),
                                        Changed("/opt/ext/lib'v2.so", "/opt/ext/libext.so")};
  const Case cases[] = {
      {"new directory", CreateDirectoryScript(directory),
       Text("/* Create or replace Directory Script */\r\nCREATE OR REPLACE DIRECTORY NEW_DIR AS '/u01/app/it''s'")},
      {"unchanged directory", AlterDirectoryScript(loadedDirectory), Text("")},
      {"moved directory", AlterDirectoryScript(movedDirectory),
       Text("/* Create or replace Directory Script */\r\nCREATE OR REPLACE DIRECTORY DATA_DIR AS '/u02'")},
      {"directory without a name", CreateDirectoryScript({Typed(""), Typed("/u01")}),
       Refusal("Directory Name 을 입력하세요!")},
      {"directory without a path", CreateDirectoryScript({Typed("D"), Typed("")}),
       Refusal("Directory 경로를 입력하거나 선택하세요!")},
      // The owner is written unless it is the logged-on user.
      {"new library of SYS", CreateLibraryScript(library),
       Text("/* Create or replace Library Script */\r\nCREATE OR REPLACE LIBRARY SYS.mylib AS 'C:\\lib\\my.dll'")},
      {"unchanged library", AlterLibraryScript(ownLibrary), Text("")},
      {"moved library", AlterLibraryScript(movedLibrary),
       Text("/* Create or replace Library Script */\r\n"
            "CREATE OR REPLACE LIBRARY EXT_LIB AS '/opt/ext/lib''v2.so'")},
      {"library without a name", CreateLibraryScript({Loaded("SYS"), Typed(""), Typed("x.so")}),
       Refusal("Library Name 을 입력하세요!")},
      {"library without a file", CreateLibraryScript({Loaded("SYS"), Typed("L"), Typed("")}),
       Refusal("Library File Name를 입력하세요!")},
  };
  ExpectAnswers(cases);
}

TEST_F(ProgramScriptsTest, JobSubmitAndAlterBlocks) {
  // The opening that both new-job rows share. The number is returned by submit into Job_No and
  // handed out through :P_JOB at the end of the block.
  const QString submit = "/* Create Job Script */\r\ndeclare\r\n    Job_No  NUMBER;\r\nbegin\r\n"
                         "    sys.dbms_job.submit\r\n           (job       => Job_No,\r\n";
  // Here :P_JOB works the other way round: the block reads the existing job's number from it
  // before making its calls.
  const QString alter = "/* Alter Job Script */\r\ndeclare\r\n    Job_No     NUMBER;\r\nbegin\r\n"
                        "    Job_No := :P_JOB;\r\n";
  // Follows the name of a dbms_job procedure. The procedures called after the opening lines take
  // the job number as their first argument.
  const QString call = "\r\n           (job       => Job_No,\r\n";
  // The order is job number, what, next date, interval and broken; the rows below that build a
  // state in place use the same order.
  const JobScriptState loaded{Loaded("7"), Loaded("P;"), Loaded("2030-01-31 08:00:00"), Loaded("SYSDATE + 1"),
                              Check(false, false)};
  JobScriptState moved = loaded, broken = loaded, rescheduled = loaded, renamed = loaded;
  moved.what = Changed("p('x');", "P;");
  // Two changed fields give two separate calls, what before interval, in a single block.
  moved.interval = Changed("SYSDATE + 2", "SYSDATE + 1");
  broken.broken = Check(true, false);
  // The new date travels inside the broken call, so no separate next_date call is expected.
  // Because the text contains sysdate, it is written as an expression and not wrapped in to_date.
  broken.nextDate = Changed("sysdate + 1/24", "2030-01-31 08:00:00");
  // An emptied date is still a change. It becomes next_date => sysdate, so the job is due at once.
  rescheduled.nextDate = Changed("", "2030-01-31 08:00:00");
  renamed.job = Typed("");
  // Empty fields are treated differently in a new job: without a next date the argument is left
  // out, while an empty interval is written as ''. A broken job needs a second call after submit,
  // because the number it refers to does not exist before.
  const Case cases[] = {
      {"new, no next date", CreateJobScript({Typed(""), Typed("NULL;"), Typed(""), Typed("SYSDATE + 1"), Check(0, 0)}),
       Text(submit + "            what      => 'NULL;',\r\n            interval  => 'SYSDATE + 1');\r\n"
                     "    :P_JOB := Job_No;\r\nend;")},
      // A date with apostrophes goes through to_date, doubled; a broken job is marked so after the submit.
      {"new, broken, dated",
       CreateJobScript({Typed(""), Typed("p('x');"), Typed("2030-01-31 '08'"), Typed(""), Check(1, 0)}),
       Text(submit + "            what      => 'p(''x'');',\r\n"
                     "            next_date => to_date('2030-01-31 ''08''','yyyy-mm-dd hh24:mi:ss'),\r\n"
                     "            interval  => '');\r\n"
                     "    sys.dbms_job.broken" + call + "            broken    => TRUE,\r\n"
                     "            next_date => to_date('2030-01-31 ''08''','yyyy-mm-dd hh24:mi:ss'));\r\n"
                     "    :P_JOB := Job_No;\r\nend;")},
      {"unchanged: the block calls nothing", AlterJobScript(loaded), Text(alter + "end;")},
      {"what and interval", AlterJobScript(moved),
       Text(alter + "    sys.dbms_job.what" + call + "            what      => 'p(''x'');');\r\n" +
            "    sys.dbms_job.interval" + call + "            interval  => 'SYSDATE + 2');\r\nend;")},
      // The broken call carries the new next date, an expression with sysdate as typed.
      {"broken and next date", AlterJobScript(broken),
       Text(alter + "    sys.dbms_job.broken" + call + "            broken    => TRUE,\r\n" +
            "            next_date => sysdate + 1/24);\r\nend;")},
      {"emptied next date", AlterJobScript(rescheduled),
       Text(alter + "    sys.dbms_job.next_date" + call + "            next_date => sysdate);\r\nend;")},
      {"no what", CreateJobScript({Typed(""), Typed(""), Typed(""), Typed("SYSDATE"), Check(0, 0)}),
       Refusal("What 을 입력하세요!")},
      {"no job number", AlterJobScript(renamed), Refusal("Job Name 을 입력하세요!")},
  };
  ExpectAnswers(cases);
}

TEST_F(ProgramScriptsTest, QueueCreateAndAlterBlocks) {
  // The order is name, table, type, comment, max retries, retry delay, retention, enqueue, dequeue
  // and the name used for altering. A new queue has no such name yet, so the last one is empty.
  QueueScriptState created{Typed("rush_q"),  Typed("ORDERS_QT"), Listed(Typed("NORMAL_QUEUE")),
                           Typed("it's"),    Typed("2"),         Typed(""),
                           Typed("0"),       Check(0, 0),        Check(0, 0),
                           QString()};
  // The last value differs from the name field on purpose: the alter block must use SCOTT."Orders"
  // exactly as given and not build a name from ORDERS_Q.
  const QueueScriptState loaded{Loaded("ORDERS_Q"), Loaded("ORDERS_QT"), Listed(Loaded("NORMAL_QUEUE")),
                                Loaded("New orders"), Loaded("3"),       Loaded("60"),
                                Loaded("3600"),       Check(1, 1),       Check(1, 1),
                                "SCOTT.\"Orders\""};
  QueueScriptState settings = loaded, stopped = loaded, mixed = loaded;
  // An emptied number counts as changed and is written as an argument without a value, while the
  // two numbers left alone do not appear.
  settings.retryDelay = Changed("", "60");
  settings.comment = Changed("x'y", "New orders");
  // Both switches go off together, so one stop_queue call with two TRUE arguments is enough.
  stopped.enqueue = stopped.dequeue = Check(false, true);
  // Opposite changes cannot share a call. start_queue comes first with dequeue => TRUE, then
  // stop_queue with enqueue => TRUE, and in each call FALSE marks the switch that it leaves alone.
  mixed.enqueue = Check(false, true);
  mixed.dequeue = Check(true, false);
  QueueScriptState noName = created, noTable = created, noType = created;
  noName.name = Typed("");
  // This state is given to the alter builder, which shows that the required fields are checked
  // there as well as on create.
  noTable.queueTable = Typed("");
  noType.type = Typed("");
  const QString alter = "/* Alter Queue Script */\r\nbegin\r\n";
  // Every procedure call in the alter block repeats this line, as each one names its queue for
  // itself. The double quotes stay single inside the literal, where just apostrophes are doubled.
  const QString queue = "        queue_name => 'SCOTT.\"Orders\"',\r\n";
  const Case cases[] = {
      // Names and comment between apostrophes, doubled; numbers as typed, an empty one too.
      {"new", CreateQueueScript(created),
       Text("/* Create Queue Script */\r\nbegin\r\n    sys.dbms_aqadm.create_queue(\r\n"
            "        queue_name => 'rush_q',\r\n        queue_table => 'ORDERS_QT',\r\n"
            "        queue_type => sys.dbms_aqadm.NORMAL_QUEUE,\r\n        max_retries => 2,\r\n"
            "        retry_delay => ,\r\n        retention_time => 0,\r\n        comment => 'it''s');\r\nend;")},
      {"unchanged", AlterQueueScript(loaded), Text("")},
      {"a number and the comment", AlterQueueScript(settings),
       Text(alter + "    sys.dbms_aqadm.alter_queue(\r\n" + queue +
            "        retry_delay => ,\r\n        comment => 'x''y');\r\nend;")},
      {"both switches off", AlterQueueScript(stopped),
       Text(alter + "    sys.dbms_aqadm.stop_queue(\r\n" + queue +
            "        enqueue => TRUE,\r\n        dequeue => TRUE);\r\nend;")},
      {"one on, one off", AlterQueueScript(mixed),
       Text(alter + "    sys.dbms_aqadm.start_queue(\r\n" + queue +
            "        enqueue => FALSE,\r\n        dequeue => TRUE);\r\n"
            "    sys.dbms_aqadm.stop_queue(\r\n" + queue +
            "        enqueue => TRUE,\r\n        dequeue => FALSE);\r\nend;")},
      {"no name", CreateQueueScript(noName), Refusal("Queue Name 을 입력하세요!")},
      {"no table", AlterQueueScript(noTable), Refusal("Queue Table 을 입력하세요!")},
      {"no type", CreateQueueScript(noType), Refusal("Queue Type 을 선택하세요!")},
  };
  ExpectAnswers(cases);
}

}  // namespace
}  // namespace tarvik::editors
