/*
 * Checks, with no database connection, the SQL text behind the browser's levels and the string
 * rules behind its tree nodes. The statement tests look for exact fragments of the built SQL, so
 * blanks and line ends count as much as words. The node tests pass in a tag, texts and keys by
 * hand and compare the request or key class that comes out. The last two tests hold the shortcuts
 * for number text against the slower conversion through a variant, which is the reference. The
 * tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <QVariant>
#include <string>

#include "mainwin/browser_nodes.h"
#include "mainwin/browser_statements.h"
#include "platform/ado/state.h"
#include "platform/win/varianttext.h"

using namespace tarvik::mainwin;

TEST(BrowserStatements, UsersStatementCarriesLinkAndBinLines) {
  const QString plain = UsersStatement("", "ALL_OBJECTS", "SCOTT", RecycleBinView::None);
  EXPECT_FALSE(plain.contains("Recycle Bin"));
  // Oracle's decode gives 0 for the named user and 1 for the others, so sorting on it puts SCOTT
  // ahead of names that come earlier in the alphabet.
  EXPECT_TRUE(plain.contains("decode(USERNAME, 'SCOTT', 0, 1) \r\n"));
  EXPECT_TRUE(plain.endsWith("      ) \r\nGROUP BY NAME \r\nORDER BY 4, 1 "));
  // The one line of the statement without a trailing blank.
  EXPECT_TRUE(plain.contains("NOT LIKE 'BIN$%==$%')\r\n       OR     EXISTS  (SELECT  1 \r\n"));

  // The link suffix has to follow each source, DUAL included; a source without it would be read
  // from the local database and mixed with remote rows.
  const QString linked = UsersStatement("@REMOTE", "DBA_OBJECTS", "", RecycleBinView::User);
  EXPECT_TRUE(linked.contains("       FROM   ALL_USERS@REMOTE a \r\n"));
  EXPECT_TRUE(linked.contains("FROM    DBA_OBJECTS@REMOTE b \r\n"));
  EXPECT_TRUE(linked.contains("              9 \r\n       FROM   DUAL@REMOTE \r\n"));
  EXPECT_TRUE(linked.contains("FROM   USER_RECYCLEBIN@REMOTE) \r\n"));
  EXPECT_TRUE(linked.contains("decode(USERNAME, '', 0, 1)"));

  // A name pasted into a literal keeps the statement whole.
  EXPECT_TRUE(UsersStatement("", "ALL_OBJECTS", "O'NEIL", RecycleBinView::Dba)
                  .contains("decode(USERNAME, 'O''NEIL', 0, 1)"));
}

// The marker shows which statement a type was given; SEQUENCE and PACKAGE BODY share the one with
// the Rule hint. The bind count is kept apart from the SQL text, so a changed number of
// placeholders in a statement needs the same change in ObjectsStatementBindCount.
TEST(BrowserStatements, ObjectStatementsByType) {
  struct Case {
    const char* type;
    const char* marker;
    int binds;
  } cases[] = {
      {"TABLE", "FROM   ALL_EXTERNAL_TABLES c, ", 2},
      {"VIEW", "FROM   ALL_TAB_COLUMNS d ", 4},
      {"MATERIALIZED VIEW", "WHERE  OWNER = :P_OWNER2 ", 4},
      {"INDEX", "WHERE  d.INDEX_OWNER = a.OWNER ", 4},
      {"PACKAGE", "AND    d.OBJECT_NAME = a.OBJECT_NAME) ", 4},
      {"JOB QUEUE", "FROM   ALL_JOBS \r\n", 1},
      {"SEQUENCE", "SELECT /*+ Rule */ ", 2},
      {"PACKAGE BODY", "SELECT /*+ Rule */ ", 2},
  };
  for (const auto& c : cases) {
    const QString sql = ObjectsStatementFor(c.type, "ALL_OBJECTS", false, "");
    EXPECT_TRUE(sql.contains(c.marker)) << c.type << "\n" << sql.toStdString();
    EXPECT_EQ(ObjectsStatementBindCount(c.type), c.binds) << c.type;
  }
  EXPECT_FALSE(JobObjectsStatement(true, "").contains("ORDER BY"));
  EXPECT_TRUE(JobObjectsStatement(true, "@R").contains("FROM   DBA_JOBS@R \r\n"));
  EXPECT_TRUE(PlainObjectsStatement("DBA_OBJECTS", "@R").contains("FROM   DBA_OBJECTS@R \r\n"));
}

// The sort sits in the inner select because Oracle assigns ROWNUM before it applies an ORDER BY of
// the same query. Numbering outside makes NO follow the column order.
TEST(BrowserStatements, ChildStatementsWrapTheInnerSelect) {
  const QString cols = ObjectChildrenStatement("VIEW", "");
  EXPECT_TRUE(cols.startsWith("SELECT ROWNUM as NO, a.* FROM (SELECT COLUMN_NAME as NAME, \r\n"));
  EXPECT_TRUE(cols.endsWith("ORDER BY COLUMN_ID ) a"));
  EXPECT_TRUE(ObjectChildrenStatement("PACKAGE", "@R").contains("AND    DATA_LEVEL = 0\r\nGROUP BY"));
  EXPECT_TRUE(ObjectChildrenStatement("INDEX", "").contains("ORDER BY a.COLUMN_POSITION ) a"));
  // A type with no child level gives an empty statement, not an error.
  EXPECT_TRUE(ObjectChildrenStatement("SEQUENCE", "").isEmpty());
}

TEST(BrowserStatements, ChildImageKeys) {
  // Near misses matter here: LONG RAW is raw but LONG is generic, and UROWID is not taken for
  // ROWID, so a plain substring search would choose wrongly. TIMESTAMP must match with a precision
  // and zone behind it.
  const std::pair<const char*, const char*> cases[] = {
      {"PROCEDURE", "package_procedure"}, {"FUNCTION", "package_function"},
      {"VARCHAR2", "column_char"},        {"BINARY_DOUBLE", "column_number"},
      {"TIMESTAMP", "column_date"},       {"TIMESTAMP(6) WITH TIME ZONE", "column_date"},
      {"LONG RAW", "column_raw"},         {"ROWID", "column_rowid"},
      {"NCLOB", "column_lob"},            {"LONG", "column"},
      {"UROWID", "column"},               {"INTERVAL DAY(2) TO SECOND(6)", "column"},
      {"", "column"},
  };
  for (const auto& [type, image] : cases) EXPECT_EQ(ChildImageKey(type), image) << type;
  EXPECT_EQ(TypeImageKey("PACKAGE BODY"), "package_body");
}

TEST(BrowserNodes, RightPressFillsTheRequestByTag) {
  // Package subprogram EMP_PKG.HIRE under ORCL / SCOTT / Package.
  RequestFill f = RequestFillFor("CP", {"HIRE", "EMP_PKG", "Package", "SCOTT", "ORCL"},
                                 "ORCL\\77\\HIRE\\", "ORCL\\77");
  EXPECT_TRUE(f.dispatch);
  EXPECT_EQ(f.database, "ORCL");
  EXPECT_EQ(f.owner, "SCOTT");
  // The type comes from the folder's text in upper case; neither key passed in contains it.
  EXPECT_EQ(f.type, "PACKAGE");
  EXPECT_EQ(f.name, "EMP_PKG");
  // Taken from the parent's key: ORCL\77 without its first five characters, the root and the
  // backslash, leaves 77.
  EXPECT_EQ(f.objectId, "77");
  EXPECT_EQ(f.subprogram, "HIRE");
  // The node's key ends in a backslash, so the segment after it, the overload, is empty.
  EXPECT_EQ(f.overload, "");

  f = RequestFillFor("T", {"Package Body", "SCOTT", "ORCL"}, "ORCL\\SCOTT\\PACKAGE BODY", "");
  EXPECT_EQ(f.type, "PACKAGE BODY");
  EXPECT_EQ(f.owner, "SCOTT");
  EXPECT_TRUE(f.name.isEmpty());
  // A type folder stands for no single object, so the flag tells the caller there is no id to take
  // over.
  EXPECT_FALSE(f.setObjectId);

  f = RequestFillFor("SO", {"USERS", "Tablespace", "System Object", "ORCL"},
                     "ORCL\\TABLESPACE\\USERS", "");
  EXPECT_TRUE(f.owner.isEmpty());
  EXPECT_EQ(f.type, "TABLESPACE");
  EXPECT_EQ(f.name, "USERS");
  // The id is all of the key behind the root, here two segments, not just the last one.
  EXPECT_EQ(f.objectId, "TABLESPACE\\USERS");

  // A link root: key REMOTE, text Remote; the key rest is cut by length.
  f = RequestFillFor("O", {"EMP", "Table", "SCOTT", "Remote"}, "REMOTE\\5", "");
  EXPECT_EQ(f.database, "Remote");
  // REMOTE and Remote both have six letters, so cutting seven characters, backslash included,
  // leaves 5.
  EXPECT_EQ(f.objectId, "5");

  EXPECT_FALSE(RequestFillFor("C", {"EMPNO", "EMP", "Table", "SCOTT", "ORCL"}, "k", "p").dispatch);
  EXPECT_FALSE(RequestFillFor("X", {"x"}, "k", "").dispatch);
}

TEST(BrowserNodes, KeyClassesSeparateLevels) {
  EXPECT_NE(KeyClassOfTag("U"), KeyClassOfTag("ST"));  // user TABLESPACE vs the folder
  EXPECT_NE(KeyClassOfTag("T"), KeyClassOfTag("O"));   // link named like a type
  // These two tags share a class, so their keys must differ within one tree.
  EXPECT_EQ(KeyClassOfTag("RO"), KeyClassOfTag("SO"));
  EXPECT_EQ(LastKeySegment("ORCL\\9\\P\\2"), "2");
}

// An object's number in its key is the server's text where that is what
// the editors write (through a double, in plain digits); elsewhere (a
// fraction, a sign, 16 digits) the level converts it. 100000 once read
// "1e+05" in the browser and "100000" in the editors' new nodes.
// A level reads a value's text without its variant where that is plain;
// the text must be the variant's, byte for byte, whatever the value.
TEST(BrowserNodes, PlainValueTextIsTheVariantsText) {
  using tarvik::server::Value;
  // Not plain means a null result, which leaves the conversion to the caller. Whole numbers ending
  // in 0 are refused, even 10, since a variant may write them with an exponent, as 1e+05 for
  // 100000.
  const struct {
    Value value;
    bool plain;
  } cases[] = {
      {Value::text("EMP"), true},          {Value::text("_normal_error"), true},
      {Value::text("1e+05"), true},        {Value::text("Ünïcode ß"), true},
      {Value::date("2026-12-14 19:00:00"), true},
      {Value::timestamp("2026-12-14 19:00:00.000000"), true},
      {Value::interval("+01 02:03:04.000000"), true},
      {Value::number("1"), true},          {Value::number("7"), true},
      {Value::number("123456789012345"), true},
      {Value::number("10"), false},        {Value::number("100000"), false},
      {Value::number("1234567890123456"), false},
      {Value::number("-5"), false},        {Value::number("3.5"), false},
      {Value::number("0"), false},         {Value::binary("\x01A"), false},
      {Value::null(), false},
  };
  for (const auto& c : cases) {
    const QString plain = PlainValueText(c.value);
    EXPECT_EQ(!plain.isNull(), c.plain) << c.value.raw();
    if (!plain.isNull()) {
      EXPECT_EQ(plain, tarvik::ado::detail::toVariant(c.value, false).toString()) << c.value.raw();
      EXPECT_EQ(plain, tarvik::ado::detail::toVariant(c.value, true).toString()) << c.value.raw();
    }
  }
  // A step of 7 passes through all ten final digits, so both accepted and refused numbers occur; a
  // refusal is allowed, a different text is not.
  for (long long n = 1; n < 2000000; n += 7) {
    const Value value = Value::integer(n);
    const QString plain = PlainValueText(value);
    if (!plain.isNull()) {
      ASSERT_EQ(plain, tarvik::ado::detail::toVariant(value, false).toString()) << n;
    }
  }
}

// Unlike PlainValueText, this one accepts trailing zeros, because the editors write 100000 in
// plain digits.
TEST(BrowserNodes, PlainWholeNumberReadsAsTheEditorsWriteIt) {
  for (const char* text : {"1", "7", "10", "100000", "1200000", "0", "-5", "3.5", "1E5", "",
                           "123456789012345", "1234567890123456", "999999999999999", "012"}) {
    const QString plain = PlainWholeNumber(text);
    // Null is a valid answer in this loop. For 012 the reference is 12, so returning the text
    // unchanged would fail.
    if (!plain.isNull()) {
      EXPECT_EQ(plain, tarvik::win::VariantText(QVariant(std::stod(text)))) << text;
    }
  }
  EXPECT_EQ(PlainWholeNumber("100000"), "100000");
  EXPECT_EQ(PlainWholeNumber("1000000"), "1000000");
  EXPECT_EQ(PlainWholeNumber("123456789012345"), "123456789012345");
  // Fifteen digits is the limit because a double keeps that many decimal digits exactly, but not
  // every sixteen-digit number.
  EXPECT_TRUE(PlainWholeNumber("1234567890123456").isNull());
  EXPECT_TRUE(PlainWholeNumber("-5").isNull());
  EXPECT_TRUE(PlainWholeNumber("3.5").isNull());
  // No null check here: each of these positive numbers must be accepted, including those past
  // 100000 and 1000000.
  for (long long n = 1; n < 2000000; n += 7) {
    const std::string text = std::to_string(n);
    ASSERT_EQ(PlainWholeNumber(text), tarvik::win::VariantText(QVariant(double(n)))) << n;
  }
}
