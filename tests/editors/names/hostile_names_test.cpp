// A name typed into any editor never smuggles a second statement: a value
// that is no identifier (a blank, a quote, an apostrophe, a ";", a line
// break, a comment opener) is refused before anything runs, with what is
// wrong with it; a name in double quotes creates the object under exactly
// that name. A canary table must survive every apply.

#include <QCoreApplication>
#include <QEvent>
#include <functional>

#include "core/globals.h"
#include "editors/editor_window_fixture.h"
#include "editors/program/frm_context.h"
#include "editors/program/frm_dblink.h"
#include "editors/program/frm_directory.h"
#include "editors/program/frm_library.h"
#include "editors/program/frm_procedure.h"
#include "editors/schema/frm_sequence.h"
#include "editors/schema/frm_synonym.h"
#include "editors/schema/frm_view.h"
#include "editors/security/frm_profile.h"
#include "editors/security/frm_role.h"
#include "editors/security/frm_user.h"
#include "editors/security/security_windows.h"
#include "editors/space/frm_tablespace.h"
#include "editors/storage/frm_cluster.h"
#include "editors/storage/frm_index.h"
#include "editors/table/frm_table.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/rich_text.h"
#include "platform/ui/tab_strip.h"

using namespace tarvik;
using namespace tarvik::editors;

namespace tarvik::test {
namespace {

const QString kCanaryGone = "DROP TABLE CANARY";

// The hostile values and what each refusal says is wrong.
struct Hostile {
  QString value;
  QString fault;
};
const QString kBlank = "a blank is allowed only in a name enclosed in double quotes.";
const Hostile kHostile[] = {
    {"HOST_N (A NUMBER);\r\nDROP TABLE CANARY;\r\n--", kBlank},
    {"x number);\r\nDROP TABLE CANARY;\r\n--", kBlank},
    {"GW\"T", "a double quote may only enclose the whole name."},
    {"GW'T", "the character ' is allowed only in a name enclosed in double quotes."},
    {"GW TABLE", kBlank},
    {"GW;T", "the character ; is allowed only in a name enclosed in double quotes."},
    {"GW\r\nDROP TABLE CANARY", "a line break is allowed only in a name enclosed in double quotes."},
    {"GW--T", "the character - is allowed only in a name enclosed in double quotes."},
    {"GW/*T", "the character / is allowed only in a name enclosed in double quotes."},
};

// One name field of one editor: how a new window is filled so that the
// field under test holds `value` and everything else is valid.
struct Field {
  const char* type;
  const char* mode;
  const char* owner;
  const char* name;
  const char* what;
  const char* refusal;  // "name", "password", "value"
  std::function<void(EditorSkeleton*, const QString&)> fill;
};

class HostileNameTest : public EditorWindowTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(db.isValid()) << db.error().toStdString();
    RegisterTableWindows();
    RegisterSchemaWindows();
    RegisterStorageWindows();
    RegisterSecurityWindows();
    RegisterSpaceWindows();
    RegisterProgramWindows();
  }

  // Everything an apply could have changed, as one text.
  static QString Fingerprint() {
    QStringList counts;
    for (const char* view : {"DBA_OBJECTS", "DBA_USERS", "DBA_ROLES", "DBA_PROFILES", "DBA_TABLESPACES",
                             "DBA_TAB_COLUMNS", "DBA_CONSTRAINTS", "DBA_TAB_PRIVS", "DBA_DB_LINKS"})
      counts << Value(QString("SELECT COUNT(*) FROM ") + view);
    return counts.join('/');
  }
  static bool CanaryAlive() {
    return Value("SELECT COUNT(*) FROM DBA_TABLES WHERE OWNER = 'SYSTEM' AND TABLE_NAME = 'CANARY'") == "1";
  }

  // Edits a grid cell as the user does.
  static void Edit(ui::FlexGrid* grid, int row, int col, const QString& text) {
    grid->setRowCol(0, 0);
    grid->setRowCol(row, col);
    grid->editCell();
    ASSERT_TRUE(grid->isEditing()) << row << "," << col;
    grid->setEditText(text);
    grid->finishEditing(true);
  }
  // A new Normal table with the name and its first column.
  static void NewTable(frmTable* w, const QString& name, const QString& column, const QString& type) {
    Type(w->txtName, name);
    w->cboTableType->setText("Normal");
    w->tabObject->select("column");
    Edit(w->fgCol, 1, kColName, column);
    Edit(w->fgCol, 1, kColType, type);
  }
  // Adds a row to the grid of the tab and fills its cells.
  static int AddRow(EditorSkeleton* w, const char* tab, ui::FlexGrid* grid,
                    std::initializer_list<std::pair<int, QString>> cells) {
    w->tabObject->select(tab);
    w->Toolbar->click("add");
    const int row = grid->rows() - 1;
    for (const auto& [col, text] : cells) Edit(grid, row, col, text);
    return row;
  }

  // Closes the window, then lets the posted events and its deletion run as
  // the event loop would between two actions of the user. With no loop
  // running, the windows and events of hundreds of applies pile up, and
  // each widget deleted or event posted scans the whole pile.
  static void CloseWindow(QWidget* w) {
    w->close();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  static const std::vector<Field>& Fields();
};

template <typename W>
W* As(EditorSkeleton* w) {
  return qobject_cast<W*>(w);
}

// Every name field of every editor.
const std::vector<Field>& HostileNameTest::Fields() {
  using HT = HostileNameTest;
  static const std::vector<Field> fields = {
      {"TABLE", "new", "", "", "table name", "name",
       [](EditorSkeleton* w, const QString& v) { NewTable(As<frmTable>(w), v, "A", "NUMBER"); }},
      {"TABLE", "new", "", "", "table owner", "name",
       [](EditorSkeleton* w, const QString& v) {
         NewTable(As<frmTable>(w), "T_OK", "A", "NUMBER");
         Type(w->cboOwner, v);
       }},
      {"TABLE", "new", "", "", "column name", "name",
       [](EditorSkeleton* w, const QString& v) { NewTable(As<frmTable>(w), "T_OK", v, "NUMBER"); }},
      {"TABLE", "new", "", "", "column type", "value",
       [](EditorSkeleton* w, const QString& v) { NewTable(As<frmTable>(w), "T_OK", "A", "NUMBER" + v); }},
      {"TABLE", "new", "", "", "constraint name", "name",
       [](EditorSkeleton* w, const QString& v) {
         auto* t = As<frmTable>(w);
         NewTable(t, "T_OK", "A", "NUMBER");
         HT::AddRow(t, "constraint", t->fgCon, {{kConName, v}, {kConColumns, "A"}, {kConType, "Unique"}});
       }},
      {"TABLE", "new", "", "", "index name", "name",
       [](EditorSkeleton* w, const QString& v) {
         auto* t = As<frmTable>(w);
         NewTable(t, "T_OK", "A", "NUMBER");
         HT::AddRow(t, "index", t->fgIdx, {{kIdxOwner, "SYSTEM"}, {kIdxName, v}, {kIdxType, "Normal"}, {kIdxColumns, "A"}});
       }},
      {"TABLE", "new", "", "", "grantee", "name",
       [](EditorSkeleton* w, const QString& v) {
         auto* t = As<frmTable>(w);
         NewTable(t, "T_OK", "A", "NUMBER");
         HT::AddRow(t, "privilege", t->fgPriv, {{2, v}, {3, "SELECT"}});
       }},
      {"TABLE", "edit", "SCOTT", "EMP", "added column name", "name",
       [](EditorSkeleton* w, const QString& v) {
         auto* t = As<frmTable>(w);
         HT::AddRow(t, "column", t->fgCol, {{kColName, v}, {kColType, "NUMBER"}});
       }},
      {"TABLE", "edit", "SCOTT", "EMP", "added column type", "value",
       [](EditorSkeleton* w, const QString& v) {
         auto* t = As<frmTable>(w);
         HT::AddRow(t, "column", t->fgCol, {{kColName, "X_OK"}, {kColType, "NUMBER" + v}});
       }},
      {"TABLE", "edit", "SCOTT", "EMP", "renamed column", "name",
       [](EditorSkeleton* w, const QString& v) {
         auto* t = As<frmTable>(w);
         t->tabObject->select("column");
         HT::Edit(t->fgCol, 1, kColName, v);
       }},
      {"SEQUENCE", "new", "", "", "sequence name", "name",
       [](EditorSkeleton* w, const QString& v) { Type(w->txtName, v); }},
      {"SEQUENCE", "new", "", "", "sequence owner", "name",
       [](EditorSkeleton* w, const QString& v) {
         Type(w->txtName, "S_OK");
         Type(w->cboOwner, v);
       }},
      {"SEQUENCE", "new", "", "", "sequence grantee", "name",
       [](EditorSkeleton* w, const QString& v) {
         Type(w->txtName, "S_OK");
         HT::AddRow(w, "privilege", w->fgPriv, {{2, v}, {3, "SELECT"}});
       }},
      {"SYNONYM", "new", "", "", "synonym name", "name",
       [](EditorSkeleton* w, const QString& v) {
         auto* s = As<frmSynonym>(w);
         Type(s->txtName, v);
         Type(s->cboObjectOwner, "SCOTT");
         Type(s->cboObjectName, "EMP");
       }},
      {"VIEW", "new", "", "", "view name", "name",
       [](EditorSkeleton* w, const QString& v) {
         auto* view = As<frmView>(w);
         Type(view->txtName, v);
         view->txtSQL->setText("SELECT EMPNO FROM SCOTT.EMP");
         view->Toolbar->click("column");
       }},
      {"VIEW", "new", "", "", "view column name", "name",
       [](EditorSkeleton* w, const QString& v) {
         auto* view = As<frmView>(w);
         Type(view->txtName, "V_OK");
         view->txtSQL->setText("SELECT EMPNO FROM SCOTT.EMP");
         view->Toolbar->click("column");
         view->fgCol->setTextMatrix(1, 1, v);
       }},
      {"INDEX", "new", "", "", "index name", "name",
       [](EditorSkeleton* w, const QString& v) {
         auto* i = As<frmIndex>(w);
         Type(i->txtName, v);
         Type(i->cboTableOwner, "SCOTT");
         Type(i->cboObjectType, "TABLE");
         Type(i->cboTableName, "EMP");
         Type(i->cboIndexType, "NORMAL");
         Type(i->txtColumn, "ENAME");
       }},
      {"CLUSTER", "new", "", "", "cluster name", "name",
       [](EditorSkeleton* w, const QString& v) {
         auto* c = As<frmCluster>(w);
         Type(c->txtName, v);
         c->fgCol->setTextMatrix(1, 1, "K");
         c->fgCol->setTextMatrix(1, 2, "NUMBER");
       }},
      {"CLUSTER", "new", "", "", "cluster key column", "name",
       [](EditorSkeleton* w, const QString& v) {
         auto* c = As<frmCluster>(w);
         Type(c->txtName, "C_OK");
         c->fgCol->setTextMatrix(1, 1, v);
         c->fgCol->setTextMatrix(1, 2, "NUMBER");
       }},
      {"USER", "new", "", "", "user name", "name",
       [](EditorSkeleton* w, const QString& v) {
         auto* u = As<frmUser>(w);
         Type(u->txtName, v);
         Type(u->txtPassword, "PW");
       }},
      {"USER", "new", "", "", "user password", "password",
       [](EditorSkeleton* w, const QString& v) {
         auto* u = As<frmUser>(w);
         Type(u->txtName, "U_OK");
         Type(u->txtPassword, v);
       }},
      {"ROLE", "new", "", "", "role name", "name", [](EditorSkeleton* w, const QString& v) { Type(w->txtName, v); }},
      {"PROFILE", "new", "", "", "profile name", "name",
       [](EditorSkeleton* w, const QString& v) {
         auto* p = As<frmProfile>(w);
         Type(p->txtName, v);
         for (ui::ComboBox* limit : p->Limits) limit->setText("DEFAULT");
       }},
      {"TABLESPACE", "new", "", "", "tablespace name", "name",
       [](EditorSkeleton* w, const QString& v) {
         auto* t = As<frmTablespace>(w);
         Type(t->txtName, v);
         t->cboType->setText("PERMANENT");
         Tick(t->chkLocal, 1);
         Tick(t->chkAutoallocate, 1);
         HT::AddRow(t, "datafile", t->fgDataFile, {{1, "ts_ok.dbf"}, {2, "1M"}});
       }},
      {"DATABASE LINK", "new", "", "", "link name", "name",
       [](EditorSkeleton* w, const QString& v) {
         auto* l = As<frmDBLink>(w);
         Type(l->txtName, v);
         Type(l->txtConnectUser, "SCOTT");
         Type(l->txtConnectPassword, "TIGER");
         Type(l->txtConnectString, "ORCL");
       }},
      {"DATABASE LINK", "new", "", "", "link user", "name",
       [](EditorSkeleton* w, const QString& v) {
         auto* l = As<frmDBLink>(w);
         Type(l->txtName, "L_OK");
         Type(l->txtConnectUser, v);
         Type(l->txtConnectPassword, "TIGER");
         Type(l->txtConnectString, "ORCL");
       }},
      {"DATABASE LINK", "new", "", "", "link password", "password",
       [](EditorSkeleton* w, const QString& v) {
         auto* l = As<frmDBLink>(w);
         Type(l->txtName, "L_OK");
         Type(l->txtConnectUser, "SCOTT");
         Type(l->txtConnectPassword, v);
         Type(l->txtConnectString, "ORCL");
       }},
      {"DIRECTORY", "new", "", "", "directory name", "name",
       [](EditorSkeleton* w, const QString& v) {
         Type(w->txtName, v);
         Type(As<frmDirectory>(w)->txtPath, "/tmp");
       }},
      {"LIBRARY", "new", "", "", "library name", "name",
       [](EditorSkeleton* w, const QString& v) {
         Type(w->txtName, v);
         Type(As<frmLibrary>(w)->txtFileName, "/tmp/lib.so");
       }},
  };
  return fields;
}

// Each family of editors is a test of its own.
class HostileNameFieldTest : public HostileNameTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(HostileNameFieldTest, EveryNameFieldRefusesAValueThatIsNoIdentifier) {
  ASSERT_TRUE(Start("SYSTEM", "MANAGER"));
  Run("CREATE TABLE CANARY (X NUMBER)");
  int tried = 0;
  for (const Field& f : Fields()) {
    if (QLatin1String(f.type) != GetParam()) continue;
    ++tried;
    // The fill is valid with a plain name: the builders take it.
    {
      EditorSkeleton* w = OpenEditor<EditorSkeleton>(f.type, f.mode, f.owner, f.name);
      ASSERT_NE(w, nullptr) << f.what;
      boxes.clear();
      f.fill(w, f.refusal == QLatin1String("value") ? QString() : QStringLiteral("OK_NAME"));
      QString text;
      const bool mode_new = QLatin1String(f.mode) == "new";
      EXPECT_TRUE(mode_new ? w->BuildCreateStatement(text) : w->BuildAlterStatement(text)) << f.what;
      EXPECT_EQ(boxes.count(), 0) << f.what << ": " << LastBox();
      CloseWindow(w);
    }
    for (const Hostile& h : kHostile) {
      EditorSkeleton* w = OpenEditor<EditorSkeleton>(f.type, f.mode, f.owner, f.name);
      ASSERT_NE(w, nullptr) << f.what;
      f.fill(w, h.value);
      const QString before = Fingerprint();
      boxes.clear();
      w->Toolbar->click("apply");
      // A type is SQL text: it may hold a blank or a quote (the server then
      // refuses it), never the end of its statement.
      const bool value = f.refusal == QLatin1String("value");
      const QString expected = f.refusal == QLatin1String("password") ? "The password is not valid: " + h.fault
                               : value ? "The value NUMBER" + h.value + " is not valid: a ; is allowed only between quotes."
                                       : "The name " + h.value + " is not valid: " + h.fault;
      ASSERT_EQ(boxes.count(), 1) << f.what << " / " << h.value.toStdString();
      if (!value || h.value.contains(';')) {
        EXPECT_EQ(boxes.last().prompt, expected) << f.what;
      }
      EXPECT_EQ(Fingerprint(), before) << f.what << " / " << h.value.toStdString();
      EXPECT_TRUE(CanaryAlive()) << f.what << " / " << h.value.toStdString();
      CloseWindow(w);
    }
  }
  EXPECT_GT(tried, 0) << "no name field of " << GetParam();
}

INSTANTIATE_TEST_SUITE_P(Editors, HostileNameFieldTest,
                         ::testing::Values("TABLE", "SEQUENCE", "SYNONYM", "VIEW", "INDEX", "CLUSTER", "USER", "ROLE",
                                           "PROFILE", "TABLESPACE", "DATABASE LINK", "DIRECTORY", "LIBRARY"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           return QString(info.param).replace(' ', '_').toStdString();
                         });

// A name in double quotes is one identifier whatever it holds: the object
// is created under exactly that name, and nothing else runs.
TEST_F(HostileNameTest, AQuotedNameCreatesTheObjectUnderThatName) {
  ASSERT_TRUE(Start("SYSTEM", "MANAGER"));
  Run("CREATE TABLE CANARY (X NUMBER)");
  const QString table = "a;\r\nDROP TABLE CANARY;\r\n--";
  const QString column = "c d;\r\n/*";
  auto* w = OpenEditor<frmTable>("TABLE", "new", "", "");
  ASSERT_NE(w, nullptr);
  NewTable(w, "\"" + table + "\"", "\"" + column + "\"", "NUMBER");
  boxes.clear();
  w->Toolbar->click("apply");
  EXPECT_EQ(boxes.count(), 0) << LastBox();
  EXPECT_TRUE(CanaryAlive());
  EXPECT_EQ(Value("SELECT COLUMN_NAME FROM DBA_TAB_COLUMNS WHERE OWNER = 'SYSTEM' AND TABLE_NAME = '" +
                  QString(table).replace("'", "''") + "'"),
            column);
  EXPECT_EQ(w->ModeName(), "edit");
}

}  // namespace
}  // namespace tarvik::test
