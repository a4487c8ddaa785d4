#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include "client_home.h"
#include "platform/oo4o/oo4o.h"

using namespace tarvik::oo4o;

namespace {

class Oo4o : public ::testing::Test {
 protected:
  void SetUp() override {
    tarvik::test::sharedHome();
    session_ = CreateObject(QStringLiteral("OracleInProcServer.XOraSession"));
    db_ = session_->OpenDatabase(QStringLiteral("CLIENTDB"), QStringLiteral("scott/tiger"), 0);
  }

  std::shared_ptr<OraSession> session_;
  std::shared_ptr<OraDatabase> db_;
};

}  // namespace

TEST(Oo4oSession, OnlyTheSessionProgIdIsKnown) {
  try {
    CreateObject(QStringLiteral("Excel.Application"));
    FAIL();
  } catch (const OraException& e) {
    EXPECT_EQ(e.Number(), 429);
  }
}

TEST(Oo4oSession, LogonErrorsCarryOraclesTexts) {
  tarvik::test::sharedHome();
  auto session = CreateObject(QStringLiteral("OracleInProcServer.XOraSession"));
  struct Case {
    const char* alias;
    const char* connect;
    long code;
    const char* text;
  } cases[] = {
      {"CLIENTDB", "scott/lion", 1017, "ORA-01017: invalid username/password; logon denied"},
      {"ELSEWHERE", "scott/tiger", 12154, "ORA-12154: TNS:could not resolve the connect identifier specified"},
  };
  for (const Case& c : cases) {
    try {
      session->OpenDatabase(QString::fromLatin1(c.alias), QString::fromLatin1(c.connect), 0);
      ADD_FAILURE() << c.connect;
    } catch (const OraException& e) {
      EXPECT_EQ(e.ServerError(), c.code);
      EXPECT_EQ(e.Description(), QString::fromLatin1(c.text));
    }
    EXPECT_EQ(session->LastServerErr(), c.code);
  }
}

TEST_F(Oo4o, NamedParametersInOutAndInOut) {
  db_->Parameters().Add(QStringLiteral("P_IN"), QStringLiteral("ab"), ORAPARM_INPUT, ORATYPE_VARCHAR2);
  db_->Parameters().Add(QStringLiteral("P_OUT"), QVariant(), ORAPARM_OUTPUT, ORATYPE_VARCHAR2);
  db_->Parameters().Add(QStringLiteral("P_JOB"), 41, ORAPARM_BOTH, ORATYPE_NUMBER);
  // Names bind by name, whatever their order of addition and of use.
  db_->ExecuteSQL(QStringLiteral("begin :p_job := :P_JOB + 1; :P_OUT := :p_in || '-' || :P_IN; end;"));
  EXPECT_EQ(db_->Parameters()[QStringLiteral("P_OUT")].Value().toString(), QStringLiteral("ab-ab"));
  EXPECT_EQ(db_->Parameters()[QStringLiteral("P_JOB")].Value().toDouble(), 42.0);
}

// An ORATYPE_CURSOR OUT parameter's value is a read-only dynaset of the
// rows the block opened.
TEST_F(Oo4o, CursorOutParameterIsADynaset) {
  db_->Parameters().Add(QStringLiteral("P_ROWS"), QVariant(), ORAPARM_OUTPUT, ORATYPE_CURSOR);
  db_->ExecuteSQL(QStringLiteral("begin open :P_ROWS for select DNAME from DEPT where DEPTNO in (10, 20) order by DEPTNO; end;"));
  auto dyn = db_->Parameters()[QStringLiteral("P_ROWS")].Dynaset();
  ASSERT_TRUE(dyn);
  EXPECT_EQ(dyn->Fields(0).Name(), QStringLiteral("DNAME"));
  QStringList names;
  for (; !dyn->Eof(); dyn->MoveNext()) names << dyn->Fields(0).Value().toString();
  EXPECT_EQ(names, (QStringList{QStringLiteral("ACCOUNTING"), QStringLiteral("RESEARCH")}));

  // The dynaset keeps its database while it is held, and the parameter's
  // rows do not keep it (nor its session) once nobody holds either.
  std::weak_ptr<OraDatabase> database = db_;
  db_.reset();
  ASSERT_FALSE(database.expired());
  EXPECT_EQ(dyn->Fields(0).Name(), QStringLiteral("DNAME"));
  dyn.reset();
  EXPECT_TRUE(database.expired());

  auto other = session_->OpenDatabase(QStringLiteral("CLIENTDB"), QStringLiteral("scott/tiger"), 0);
  other->Parameters().Add(QStringLiteral("P_ROWS"), QVariant(), ORAPARM_OUTPUT, ORATYPE_CURSOR);
  other->ExecuteSQL(QStringLiteral("begin open :P_ROWS for select DNAME from DEPT; end;"));
  database = other;
  other.reset();
  EXPECT_TRUE(database.expired());
}

TEST_F(Oo4o, NamedParametersBindByNameAndMissingOnesFail) {
  db_->Parameters().Add(QStringLiteral("P_LOC"), QStringLiteral("DALLAS"), ORAPARM_INPUT, ORATYPE_VARCHAR2);
  db_->Parameters().Add(QStringLiteral("P_DEPT"), 20, ORAPARM_INPUT, ORATYPE_NUMBER);
  auto dyn = db_->CreateDynaset(QStringLiteral("SELECT DNAME FROM DEPT WHERE DEPTNO = :p_dept AND LOC = :P_LOC OR DEPTNO = :P_DEPT + 100"),
                                ORADYN_READONLY);
  ASSERT_FALSE(dyn->Eof());
  EXPECT_EQ(dyn->Fields(0).Value().toString(), QStringLiteral("RESEARCH"));
  EXPECT_THROW(db_->Parameters().Add(QStringLiteral("p_loc"), 1, ORAPARM_INPUT), OraException);  // already there

  db_->Parameters().Remove(QStringLiteral("P_LOC"));
  EXPECT_THROW(db_->Parameters().Remove(QStringLiteral("P_LOC")), OraException);
  try {
    db_->CreateDynaset(QStringLiteral("SELECT 1 FROM DEPT WHERE LOC = :P_LOC"), ORADYN_READONLY);
    FAIL();
  } catch (const OraException& e) {
    EXPECT_EQ(e.ServerError(), 1008);
    EXPECT_EQ(e.Description(), QStringLiteral("ORA-01008: not all variables bound"));
  }
  EXPECT_EQ(db_->LastServerErr(), 1008);
  db_->LastServerErrReset();
  EXPECT_EQ(db_->LastServerErr(), 0);
}

TEST_F(Oo4o, BindMarkersSkipLiteralsCommentsAndAssignments) {
  const auto m = BindMarkers(QStringLiteral("select ':x', \":y\" /* :z */ from t -- :w\n where a = :A and b := :b_1 "
                                            "and c = :\"a'b c\""));
  EXPECT_EQ(m, (std::vector<QString>{QStringLiteral("A"), QStringLiteral("b_1"), QStringLiteral("\"a'b c\"")}));
}

TEST_F(Oo4o, DynasetFieldsCarryOracleTypeCodes) {
  auto dyn = db_->CreateDynaset(QStringLiteral("SELECT ID, V, C, N, D, TS, R, CL, BL, ROWID AS RID FROM KINDS"), ORADYN_READONLY);
  struct Case {
    const char* name;
    int type;
    long maxSize;
  } cases[] = {{"ID", 2, 22}, {"V", 1, 120}, {"C", 96, 3}, {"N", 2, 22}, {"D", 12, 7}, {"TS", 187, -1},
               {"R", 23, 16}, {"CL", 112, -1}, {"BL", 113, -1}, {"RID", 104, -1}};
  ASSERT_EQ(dyn->FieldCount(), static_cast<int>(std::size(cases)));
  for (int i = 0; i < dyn->FieldCount(); ++i) {
    EXPECT_EQ(dyn->Fields(i).Name(), QString::fromLatin1(cases[i].name));
    EXPECT_EQ(dyn->Fields(i).OraIDataType(), cases[i].type) << cases[i].name;
    if (cases[i].maxSize >= 0) {
      EXPECT_EQ(dyn->Fields(i).OraMaxSize(), cases[i].maxSize) << cases[i].name;
    }
  }
  EXPECT_FALSE(dyn->Updatable());
  EXPECT_EQ(dyn->Fields(QStringLiteral("v")).Value().toString(), QStringLiteral("one"));

  auto ddl = db_->CreateDynaset(QStringLiteral("ALTER SESSION SET NLS_DATE_FORMAT = 'YYYY-MM-DD HH24:MI:SS'"), 0);
  EXPECT_EQ(ddl->FieldCount(), 0);
  EXPECT_TRUE(ddl->Eof());
}

TEST_F(Oo4o, UpdatableDynasetEditsAddsAndDeletes) {
  db_->ExecuteSQL(QStringLiteral("CREATE TABLE DY (ID NUMBER PRIMARY KEY, NAME VARCHAR2(10))"));
  db_->ExecuteSQL(QStringLiteral("INSERT INTO DY VALUES (1, 'a')"));
  db_->ExecuteSQL(QStringLiteral("INSERT INTO DY VALUES (2, 'b')"));
  auto dyn = db_->CreateDynaset(QStringLiteral("SELECT ID, NAME FROM DY ORDER BY ID"), ORADYN_DEFAULT);
  ASSERT_TRUE(dyn->Updatable());
  const QVariant second = [&] {
    dyn->MoveNext();
    return dyn->Bookmark();
  }();
  dyn->MoveFirst();
  dyn->Edit();
  dyn->Fields(QStringLiteral("NAME")).setValue(QStringLiteral("A"));
  dyn->Update();
  dyn->setBookmark(second);
  dyn->Delete();
  dyn->AddNew();
  dyn->Fields(QStringLiteral("ID")).setValue(3);
  dyn->Fields(QStringLiteral("NAME")).setValue(QStringLiteral("c"));
  dyn->Update();

  auto check = db_->CreateDynaset(QStringLiteral("SELECT ID || NAME AS X FROM DY ORDER BY ID"), ORADYN_READONLY);
  QStringList got;
  for (; !check->Eof(); check->MoveNext()) got << check->Fields(0).Value().toString();
  EXPECT_EQ(got, (QStringList{QStringLiteral("1A"), QStringLiteral("3c")}));
  db_->ExecuteSQL(QStringLiteral("DROP TABLE DY"));
}

TEST_F(Oo4o, TransactionsRollBack) {
  db_->BeginTrans();
  EXPECT_EQ(db_->ExecuteSQL(QStringLiteral("UPDATE DEPT SET LOC = 'MARS' WHERE DEPTNO IN (10, 20)")), 2);
  db_->Rollback();
  auto dyn = db_->CreateDynaset(QStringLiteral("SELECT COUNT(*) FROM DEPT WHERE LOC = 'MARS'"), ORADYN_READONLY);
  EXPECT_EQ(dyn->Fields(0).Value().toInt(), 0);
  EXPECT_THROW(db_->CommitTrans(), OraException);
}

TEST_F(Oo4o, ServerErrorsSetLastServerErr) {
  try {
    db_->ExecuteSQL(QStringLiteral("DELETE FROM NOWHERE_TABLE"));
    FAIL();
  } catch (const OraException& e) {
    EXPECT_EQ(e.Number(), 440);
    EXPECT_EQ(e.Description(), QStringLiteral("ORA-00942: table or view does not exist"));
  }
  EXPECT_EQ(db_->LastServerErr(), 942);
  EXPECT_EQ(db_->LastServerErrText(), QStringLiteral("ORA-00942: table or view does not exist"));
}

TEST_F(Oo4o, NonBlockingStatementCompletesAndCanBeCancelled) {
  auto quick = db_->CreateSql(QStringLiteral("UPDATE DEPT SET LOC = LOC WHERE DEPTNO = 10"), ORASQL_NONBLK);
  QElapsedTimer t;
  t.start();
  while (quick->NonBlockingState() == ORASQL_STILL_EXECUTING && t.elapsed() < 10000) QThread::msleep(1);
  EXPECT_EQ(quick->NonBlockingState(), ORASQL_SUCCESS);
  EXPECT_EQ(quick->RecordCount(), 1);

  // Millions of rows: long enough to be caught running.
  auto slow = db_->CreateSql(
      QStringLiteral("UPDATE DEPT SET LOC = LOC WHERE DEPTNO IN (SELECT COUNT(*) FROM DEPT a, DEPT b, DEPT c, DEPT d, DEPT e, "
                     "DEPT f, DEPT g, DEPT h, DEPT i, DEPT j, DEPT k, DEPT l, DEPT m)"),
      ORASQL_NONBLK);
  QThread::msleep(50);
  EXPECT_EQ(slow->NonBlockingState(), ORASQL_STILL_EXECUTING);
  EXPECT_THROW(db_->ExecuteSQL(QStringLiteral("SELECT 1 FROM DUAL")), OraException);  // the session is busy
  t.restart();
  slow->Cancel();
  EXPECT_LT(t.elapsed(), 5000);
  EXPECT_EQ(slow->NonBlockingState(), ORASQL_SUCCESS);
  EXPECT_EQ(db_->LastServerErr(), 1013);
  // The database works again.
  EXPECT_EQ(db_->ExecuteSQL(QStringLiteral("UPDATE DEPT SET LOC = LOC WHERE DEPTNO = 20")), 1);
}

TEST_F(Oo4o, ClobReadsInPiecesWhileStatusIs99) {
  QString text;
  for (int i = 0; i < 150000; ++i) text += QChar(u'a' + i % 26);
  text += QStringLiteral("한글");
  db_->Parameters().Add(QStringLiteral("P_BODY"), text, ORAPARM_INPUT, ORATYPE_CLOB);
  db_->Parameters().Add(QStringLiteral("P_PIC"), QByteArray("\x89PNG\0\1\2", 7), ORAPARM_INPUT, ORATYPE_BLOB);
  db_->ExecuteSQL(QStringLiteral("INSERT INTO DOCS (ID, BODY, PIC) VALUES (1, :P_BODY, :P_PIC)"));
  db_->ExecuteSQL(QStringLiteral("INSERT INTO DOCS (ID) VALUES (2)"));
  db_->Parameters().Remove(QStringLiteral("P_BODY"));
  db_->Parameters().Remove(QStringLiteral("P_PIC"));

  auto dyn = db_->CreateDynaset(QStringLiteral("SELECT ID, BODY, PIC FROM DOCS ORDER BY ID"), ORADYN_READONLY);
  auto clob = dyn->Fields(QStringLiteral("BODY")).Clob();
  ASSERT_FALSE(clob->IsNull());
  EXPECT_EQ(clob->Size(), 150002);
  clob->setOffset(1);
  clob->setPollingAmount(clob->Size());
  QString all, piece;
  std::vector<long> sizes;
  do {
    sizes.push_back(clob->Read(piece, 64000));
    all += piece;
  } while (clob->Status() == ORALOB_NEED_DATA);
  EXPECT_EQ(sizes, (std::vector<long>{64000, 64000, 22002}));
  EXPECT_EQ(all, text);

  QTemporaryDir dir;
  const QString image = dir.filePath(QStringLiteral("image.dat"));
  dyn->Fields(QStringLiteral("PIC")).Blob()->CopyToFile(image);
  QFile f(image);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), QByteArray("\x89PNG\0\1\2", 7));

  dyn->MoveNext();
  EXPECT_TRUE(dyn->Fields(QStringLiteral("BODY")).Clob()->IsNull());
  EXPECT_TRUE(dyn->Fields(QStringLiteral("PIC")).Blob()->IsNull());
  db_->ExecuteSQL(QStringLiteral("DELETE FROM DOCS"));
}

// The server reads a BFILE's file from its directory's folder, for a user
// who may read the directory.
TEST_F(Oo4o, BFileReadsItsDirectoryFileThroughTheServer) {
  QTemporaryDir dir;
  QFile pic(dir.filePath(QStringLiteral("pic.png")));
  ASSERT_TRUE(pic.open(QIODevice::WriteOnly));
  QByteArray bytes;
  for (int i = 0; i < 70000; ++i) bytes += static_cast<char>(i % 251);  // three pieces
  pic.write(bytes);
  pic.close();
  QString path = dir.path();
  db_->ExecuteSQL(QStringLiteral("CREATE OR REPLACE DIRECTORY PIC_DIR AS '%1'").arg(path.replace('\'', QLatin1String("''"))));
  auto dyn = db_->CreateDynaset(
      QStringLiteral("SELECT BFILENAME('PIC_DIR', 'pic.png') AS F, BFILENAME('PIC_DIR', 'none.png') AS G, "
                     "BFILENAME('NO_DIR', 'pic.png') AS H FROM DUAL"),
      ORADYN_READONLY);
  EXPECT_EQ(dyn->Fields(0).OraIDataType(), ORATYPE_BFILE);
  auto bf = dyn->Fields(QStringLiteral("F")).BFile();
  EXPECT_EQ(bf->DirectoryName(), QStringLiteral("PIC_DIR"));
  EXPECT_EQ(bf->FileName(), QStringLiteral("pic.png"));
  EXPECT_TRUE(bf->Exists());
  EXPECT_EQ(bf->Size(), 70000);
  const QString image = dir.filePath(QStringLiteral("image.dat"));
  EXPECT_THROW(bf->CopyToFile(image), OraException);  // not open
  bf->Open();
  bf->CopyToFile(image);
  bf->Close();
  QFile out(image);
  ASSERT_TRUE(out.open(QIODevice::ReadOnly));
  EXPECT_EQ(out.readAll(), bytes);

  auto missing = dyn->Fields(QStringLiteral("G")).BFile();
  EXPECT_FALSE(missing->Exists());
  try {
    missing->Open();
    FAIL();
  } catch (const OraException& e) {
    EXPECT_EQ(e.ServerError(), 22288);
  }
  try {
    dyn->Fields(QStringLiteral("H")).BFile()->Open();
    FAIL();
  } catch (const OraException& e) {
    EXPECT_EQ(e.Description(), QStringLiteral("ORA-22285: non-existent directory or file for FILEOPEN operation"));
  }
}
