// The server's DDL of each kind of demo object in the value viewer, asked
// with the binds of its form, and a failure shown instead of the viewer.
#include "qstring_printer.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>

#include "core/frmedit.h"
#include "core/globals.h"
#include "core/logon.h"
#include "editors/framework/metadata_ddl.h"
#include "platform/ado/connection.h"
#include "platform/ado/recordset.h"
#include "platform/ui/message_box.h"
#include "platform/ui/rich_text.h"
#include "platform/ui/ui_services.h"
#include "demo_session.h"

using namespace tarvik;
using namespace tarvik::editors;

namespace {

class MetadataDdl : public test::DemoSession {
 protected:
  void SetUp() override {
    DemoSession::SetUp();
    LogOn("SYSTEM", "MANAGER");
  }

  // Runs GetMetadataDdl and closes the viewer it shows; the viewer's text,
  // or "" when none was shown.
  QString Show(const QString& name, const QString& type, const QString& owner) {
    QString shown;
    QTimer::singleShot(0, [&] {
      if (auto* viewer = qobject_cast<core::frmEdit*>(QApplication::activeModalWidget())) {
        shown = viewer->txtEdit->text();
        viewer->close();
      }
    });
    GetMetadataDdl(name, type, owner);
    QApplication::processEvents();
    return shown;
  }
  static QString Direct(const QString& call) {
    return Value("SELECT dbms_metadata.get_ddl(" + call + ") FROM DUAL");
  }
};

TEST(MetadataDdlForms, TypesWithoutASchemaTakeTwoBinds) {
  EXPECT_EQ(MetadataDdlQuery("USER"), "SELECT dbms_metadata.get_ddl(:P_TYPE, :P_NAME) FROM DUAL");
  EXPECT_EQ(MetadataDdlQuery("DIRECTORY"), "SELECT dbms_metadata.get_ddl(:P_TYPE, :P_NAME) FROM DUAL");
  EXPECT_EQ(MetadataDdlQuery("TABLE"), "SELECT dbms_metadata.get_ddl(:P_TYPE, :P_NAME, :P_OWNER) FROM DUAL");
  EXPECT_EQ(MetadataDdlQuery("role"), "SELECT dbms_metadata.get_ddl(:P_TYPE, :P_NAME, :P_OWNER) FROM DUAL");
}

// The browser's type names as dbms_metadata knows them.
TEST(MetadataDdlForms, TypesTakeTheirMetadataNames) {
  const std::pair<const char*, const char*> names[] = {
      {"MATERIALIZED VIEW", "MATERIALIZED_VIEW"}, {"PACKAGE BODY", "PACKAGE_BODY"}, {"TYPE BODY", "TYPE_BODY"},
      {"DATABASE LINK", "DB_LINK"}, {"PACKAGE", "PACKAGE"}, {"TABLE", "TABLE"}, {"NO SUCH KIND", "NO SUCH KIND"},
  };
  for (const auto& [type, metadata] : names) EXPECT_EQ(MetadataObjectType(type), metadata) << type;
}

TEST_F(MetadataDdl, EveryDemoKindAsTheEditorsPassIt) {
  struct Case {
    const char *name, *type, *owner, *direct;
  };
  const Case cases[] = {
      {"EMP", "TABLE", "SCOTT", "'TABLE', 'EMP', 'SCOTT'"},
      {"EMP_DEPT_V", "VIEW", "SCOTT", "'VIEW', 'EMP_DEPT_V', 'SCOTT'"},
      {"EMP_DEPTNO_IX", "INDEX", "SCOTT", "'INDEX', 'EMP_DEPTNO_IX', 'SCOTT'"},
      {"EMP_SEQ", "SEQUENCE", "SCOTT", "'SEQUENCE', 'EMP_SEQ', 'SCOTT'"},
      {"EMPLOYEES", "SYNONYM", "SCOTT", "'SYNONYM', 'EMPLOYEES', 'SCOTT'"},
      {"EMP_DEPT_CLU", "CLUSTER", "SCOTT", "'CLUSTER', 'EMP_DEPT_CLU', 'SCOTT'"},
      {"PING", "PROCEDURE", "SCOTT", "'PROCEDURE', 'PING', 'SCOTT'"},
      {"GET_SALARY", "FUNCTION", "SCOTT", "'FUNCTION', 'GET_SALARY', 'SCOTT'"},
      {"EMP_PKG", "PACKAGE", "SCOTT", "'PACKAGE', 'EMP_PKG', 'SCOTT'"},
      {"EMP_PKG", "PACKAGE BODY", "SCOTT", "'PACKAGE_BODY', 'EMP_PKG', 'SCOTT'"},
      {"ADDRESS_T", "TYPE", "SCOTT", "'TYPE', 'ADDRESS_T', 'SCOTT'"},
      {"ADDRESS_T", "TYPE BODY", "SCOTT", "'TYPE_BODY', 'ADDRESS_T', 'SCOTT'"},
      {"EMP_AUDIT", "TRIGGER", "SCOTT", "'TRIGGER', 'EMP_AUDIT', 'SCOTT'"},
      {"REMOTE", "DATABASE LINK", "SCOTT", "'DB_LINK', 'REMOTE', 'SCOTT'"},
      {"DEPT_LOC_MV", "MATERIALIZED VIEW", "SCOTT", "'MATERIALIZED_VIEW', 'DEPT_LOC_MV', 'SCOTT'"},
      // Without a schema: the editors' owner is not passed on.
      {"DATA_DIR", "DIRECTORY", "SCOTT", "'DIRECTORY', 'DATA_DIR'"},
      {"TS_DATA", "TABLESPACE", "", "'TABLESPACE', 'TS_DATA'"},
      {"APP_PROF", "PROFILE", "", "'PROFILE', 'APP_PROF'"},
      {"APP_ROLE", "ROLE", "", "'ROLE', 'APP_ROLE'"},
      {"SCOTT", "USER", "SCOTT", "'USER', 'SCOTT'"},
  };
  for (const Case& c : cases) {
    const QString expected = Direct(c.direct);
    EXPECT_TRUE(expected.contains("CREATE")) << c.type;
    // The viewer's text box gives its lines back with CR LF.
    EXPECT_EQ(Show(c.name, c.type, c.owner), QString(expected).replace("\n", "\r\n")) << c.type;
    EXPECT_EQ(core::ValueEditorText, expected) << c.type;
  }
  EXPECT_EQ(boxes.count(), 0);
}

TEST_F(MetadataDdl, AFailureShowsTheServersMessageAndNoViewer) {
  core::ValueEditorText = "before";
  EXPECT_EQ(Show("NO_SUCH_TABLE", "TABLE", "SCOTT"), "");
  ASSERT_EQ(boxes.count(), 1);
  EXPECT_EQ(boxes.last().title, "작업오류");
  EXPECT_EQ(boxes.last().prompt, "ORA-31603: object \"NO_SUCH_TABLE\" of type TABLE not found in schema \"SCOTT\"");
  EXPECT_EQ(core::ValueEditorText, "before");
  EXPECT_FALSE(ui::MousePointer::isHourglass());
}

}  // namespace
