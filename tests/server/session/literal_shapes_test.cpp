// DML texts that differ only in literal values share one parse and one
// translation once two of them were translated whole: each still writes its
// own values and fails with its own error, exactly as when translated whole;
// texts whose literals could change the translation never share; DDL and
// grants end what was learnt.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "server/session/literal_shapes.h"
#include "server/session/server_session.h"
#include "server/sql/parser.h"
#include "server/sql/quoted_number.h"
#include "server/sql/token.h"
#include "server/test_home.h"

using namespace tarvik;
using server::dml::literalText;

namespace {

// A statement's outcome: the rows it changed, or its error.
std::string outcome(server::Session& s, const std::string& sql) {
  try {
    std::vector<server::Param> none;
    return std::to_string(s.execute(sql, none)->rowsAffected());
  } catch (const server::OraError& e) {
    return e.what();
  }
}

// Whether the session learnt a translation that this text takes.
bool shares(server::Session& s, const std::string& sql) {
  const auto text = literalText(sql);
  if (!text) return false;
  auto& session = static_cast<server::ServerSession&>(s);
  const auto shape = server::dml::LiteralShapes::of(session).shape(text->key);
  return shape->learnt && shape->learnt->fits(text->literals);
}

// The shape as made from the lexer's tokens: the one-pass scanner must give
// the same key and literals for every text, and refuse the same texts.
std::optional<server::dml::LiteralText> shapeFromTokens(std::string_view sql) {
  namespace sq = server::sql;
  std::vector<sq::Token> toks;
  try {
    toks = sq::tokenize(sql);
  } catch (const server::OraError&) {
    return std::nullopt;
  }
  if (toks.size() < 3) return std::nullopt;
  if (!(toks[0].isIdent("UPDATE") || toks[0].isIdent("DELETE") || toks[0].isIdent("SELECT") ||
        (toks[0].isIdent("INSERT") && toks[1].isIdent("INTO"))))
    return std::nullopt;
  // a number's places once the zeros ending them are gone (0: an
  // integer), for integers of up to 15 digits and decimals of up to 15
  // digits so
  auto places = [](const std::string& s) -> std::optional<int> {
    const size_t dot = s.find('.');
    std::string whole = s.substr(0, dot), part = dot == std::string::npos ? "" : s.substr(dot + 1);
    if ((whole + part).find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    if (dot == std::string::npos) return !s.empty() && s.size() <= 15 ? std::optional<int>(0) : std::nullopt;
    if (part.empty()) return std::nullopt;
    while (!part.empty() && part.back() == '0') part.pop_back();
    whole.erase(0, whole.find_first_not_of('0') == std::string::npos ? whole.size() : whole.find_first_not_of('0'));
    if (whole.size() + part.size() > 15) return std::nullopt;
    return static_cast<int>(part.size());
  };
  server::dml::LiteralText out;
  for (size_t i = 0; i < toks.size(); ++i) {
    const sq::Token& t = toks[i];
    if (t.kind == sq::TokenKind::End) break;
    if (t.kind == sq::TokenKind::Bind) return std::nullopt;
    const std::optional<int> number = t.kind == sq::TokenKind::Number ? places(t.text) : std::nullopt;
    // a minus right before it that follows no operand is its sign
    const bool sign = number && i >= 2 && toks[i - 1].isOp("-") && toks[i - 1].begin + 1 == t.begin &&
                      toks[i - 2].kind == sq::TokenKind::Op &&
                      std::set<std::string>{"=", "(", ",", "<", ">", "<=", ">=", "<>", "+", "-", "*", "/", "||"}.count(toks[i - 2].text);
    const bool date = t.kind == sq::TokenKind::String && sql[t.begin] == '\'' && t.text.size() == 10 &&
                      t.text.find('\0') == std::string::npos && i >= 1 && toks[i - 1].isIdent("DATE");
    const bool text = t.kind == sq::TokenKind::String && sql[t.begin] == '\'' && !t.text.empty() &&
                      t.text.find('\0') == std::string::npos;
    if (number || text) {
      bool asNumber = false;
      try {
        asNumber = !number && !date && sq::quotedNumberSql(t.text).has_value();
      } catch (const server::OraError&) {
        return std::nullopt;
      }
      if (sign) out.key.resize(out.key.size() - 3);  // the minus's "5-\x1f"
      out.key += '\x01';
      if (sign) out.key += '-';
      if (number && *number > 0) out.key += '.' + std::string(1, static_cast<char>('0' + *number));
      else out.key += number ? "#" : date ? "d" : asNumber ? "n" : "s";
      out.literals.push_back({(sign ? "-" : "") + t.text, number.has_value(), sign ? t.begin - 1 : t.begin});
      continue;
    }
    out.key += static_cast<char>('0' + static_cast<int>(t.kind));
    out.key += t.text;
    out.key += '\x1f';
  }
  if (out.literals.empty() || out.literals.size() > 64) return std::nullopt;
  return out;
}

// Both ways agree on `sql`.
::testing::AssertionResult sameShape(const std::string& sql) {
  const auto a = literalText(sql);
  const auto b = shapeFromTokens(sql);
  auto fail = [&](const std::string& what) { return ::testing::AssertionFailure() << what << " for: " << sql; };
  if (a.has_value() != b.has_value()) return fail(a ? "a shape the tokens refuse" : "no shape where the tokens give one");
  if (!a) return ::testing::AssertionSuccess();
  if (a->key != b->key) return fail("another key");
  if (a->literals.size() != b->literals.size()) return fail("another number of literals");
  for (size_t k = 0; k < a->literals.size(); ++k) {
    const auto &x = a->literals[k], &y = b->literals[k];
    if (x.value != y.value || x.number != y.number || x.begin != y.begin) return fail("literal " + std::to_string(k));
  }
  return ::testing::AssertionSuccess();
}

TEST(LiteralShapes, TheScannerReadsEveryTextAsTheLexerDoes) {
  const std::vector<std::string> texts = {
      "INSERT INTO T (A, B) VALUES (1, 'x')",
      "update t set b = 'it''s', c = '''' where a = 007",
      "UPDATE T SET B = '' WHERE A = 1",
      "INSERT INTO T VALUES (N'nat', n'x', q'[br]acket]', Q'<a>b>', nq'{c}', Nq'(x)', q'!bang!', 5)",
      "INSERT INTO T VALUES (q'", "INSERT INTO T VALUES (q'[", "INSERT INTO T VALUES (Nq'", "UPDATE T SET A = 'open",
      "UPDATE T SET A = 1 -- a comment 'x'\n WHERE B = 2 /* 'y' */ AND C = 3 /* open",
      "DELETE /*+ hint */ FROM T WHERE A = 1--x",
      "UPDATE T SET A = :1 WHERE B = 2", "UPDATE T SET A = :x", "UPDATE T SET A = :\"q\" WHERE B = 1",
      "UPDATE T SET A = ? WHERE B = 1", "UPDATE T SET A := 1", "UPDATE T SET A = : 1",
      "INSERT INTO T VALUES (1e10, 1.5E-3, .5, 5., 1..2, 2f, 3D, 4fx, 1e, 1e+, 12345678901234567, 123456789012345)",
      "INSERT INTO T VALUES (1, 0000000000000001, 0)",
      "UPDATE \"My Table\" SET \"col\" = 1 WHERE \"\" = 2", "UPDATE \"T SET A = 1",
      "UPDATE T SET \"ABCDEFGHIJABCDEFGHIJABCDEFGHIJK\" = 1",
      "UPDATE ABCDEFGHIJABCDEFGHIJABCDEFGHIJK SET A = 1", "UPDATE ABCDEFGHIJABCDEFGHIJABCDEFGHIJ SET A = 1",
      "UPDATE T SET NAME = 'Größe ñ 名前' WHERE ÜBER = 1 AND Ωmega = 'x'",
      "UPDATE T SET A = 1 WHERE B != 2 AND C ^= 3 AND D ~= 4 AND E <> 5 AND F <= 6 AND G >= 7 AND H || I = 'x'",
      "UPDATE T SET A = 1 WHERE B ! 2", "UPDATE T SET A = 1 WHERE B | C", "UPDATE T SET A = 1 WHERE # = 1",
      "UPDATE T@LNK SET A = 1 WHERE B = (+) AND C => 1 AND D%E = 1 AND [x] = {y} & 1;",
      "UPDATE T SET A = ' 5 ' WHERE B = '1e3' AND C = '-' AND D = '1e999999'",
      std::string("UPDATE T SET A = 'nul\0in' WHERE B = 1", 37),
      "INSERT T VALUES (1)", "INSERT INTO", "UPDATE", "DELETE 1", "SELECT 1 FROM DUAL WHERE 1 = 1",
      "UPDATE T SET A = NULL", "\t\n UPDATE\r\fT SET A\v= 1",
  };
  std::vector<std::string> all = texts;
  // every prefix of the forms above: ends inside strings, names and comments
  for (const std::string& t : texts)
    for (size_t n = 1; n < t.size(); ++n) all.push_back(t.substr(0, n));
  std::string many = "INSERT INTO T VALUES (";
  for (int i = 0; i < 70; ++i) {
    many += std::to_string(i) + ", ";
    all.push_back(many + "0)");
  }
  // the case files' statements line by line, and the parser fuzzer's texts,
  // as they stand and behind an UPDATE's start (so that every form in them
  // is read)
  const std::filesystem::path dir(TARVIK_SERVER_TESTS_DIR);
  auto add = [&all](const std::string& text) {
    all.push_back(text);
    all.push_back("UPDATE T SET A = 1 WHERE " + text);
  };
  for (const auto& entry : std::filesystem::directory_iterator(dir / "cases")) {
    if (entry.path().extension() != ".test") continue;
    std::ifstream in(entry.path());
    for (std::string line; std::getline(in, line);) add(line);
  }
  for (const char* fuzz : {"fuzz/statements", "fuzz/corpus"})
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir / fuzz)) {
      if (!entry.is_regular_file()) continue;
      std::ifstream in(entry.path(), std::ios::binary);
      add(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    }
  ASSERT_GT(all.size(), 10000u);
  for (const std::string& sql : all) EXPECT_TRUE(sameShape(sql));
}

TEST(LiteralShapes, TextsShareAKeyOnlyWhereTheirLiteralsAreOfOneClass) {
  const struct {
    const char* a;
    const char* b;
    bool same;
  } pairs[] = {
      // case, blanks and comments are no part of the shape
      {"INSERT INTO T (A, B) VALUES (1, 'x')", "insert into t(a,b) values (22 , 'yy') -- two", true},
      {"UPDATE T SET B = 'x' WHERE A = 1", "UPDATE T SET B = 'a longer one' WHERE A = 123456789012345", true},
      {"DELETE FROM T WHERE A = 1", "DELETE T WHERE A = 1", false},
      // a text that reads as a number is converted where a number is wanted
      {"INSERT INTO T (A) VALUES ('x')", "INSERT INTO T (A) VALUES (' 5')", false},
      {"INSERT INTO T (A) VALUES ('5')", "INSERT INTO T (A) VALUES ('6.25')", true},
      // numbers other than short integers, '' (NULL), N'' and q'' stay in the key
      // a decimal's class is its places (the zeros ending them left out),
      // a number's sign where no operand goes before it is part of its class
      {"INSERT INTO T (A) VALUES (1)", "INSERT INTO T (A) VALUES (1.5)", false},
      {"INSERT INTO T (A, B) VALUES (1.5, 'k')", "INSERT INTO T (A, B) VALUES (2.50, 'k')", true},
      {"INSERT INTO T (A) VALUES (1.5)", "INSERT INTO T (A) VALUES (1.25)", false},
      {"INSERT INTO T (A) VALUES (1.5)", "INSERT INTO T (A) VALUES (1.0)", false},
      {"INSERT INTO T (A) VALUES (1)", "INSERT INTO T (A) VALUES (12.00)", true},
      {"INSERT INTO T (A) VALUES (1)", "INSERT INTO T (A) VALUES (1.)", false},
      {"INSERT INTO T (A) VALUES (1.5)", "INSERT INTO T (A) VALUES (1.5e0)", false},
      {"INSERT INTO T (A) VALUES (0.000000000000001)", "INSERT INTO T (A) VALUES (00.000000000000002)", true},
      {"INSERT INTO T (A) VALUES (1.5)", "INSERT INTO T (A) VALUES (123456789012345.5)", false},
      {"INSERT INTO T (A) VALUES (1)", "INSERT INTO T (A) VALUES (1234567890123456)", false},
      {"INSERT INTO T (A) VALUES (1)", "INSERT INTO T (A) VALUES (-1)", false},
      {"INSERT INTO T (A) VALUES (-1)", "INSERT INTO T (A) VALUES (-22)", true},
      {"INSERT INTO T (A) VALUES (-1.5)", "INSERT INTO T (A) VALUES (-2.5)", true},
      {"UPDATE T SET A = B - 1", "UPDATE T SET A = B - 2", true},
      {"UPDATE T SET A = B -1", "UPDATE T SET A = B - 1", true},
      {"UPDATE T SET A = -1", "UPDATE T SET A = - 1", false},
      // after an operator too, as the parser folds the minus into the number
      {"UPDATE T SET A = A + -1.5", "UPDATE T SET A = A + -22.5", true},
      {"UPDATE T SET A = A + -1.5", "UPDATE T SET A = A + 1.5", false},
      {"UPDATE T SET A = A - -1", "UPDATE T SET A = A - 1", false},
      {"UPDATE T SET A = A * -1", "UPDATE T SET A = A / -1", false},
      {"UPDATE T SET A = B || -1", "UPDATE T SET A = B || -2", true},
      // a date literal's text of ten characters has a class of its own
      {"UPDATE T SET A = DATE '2006-01-05'", "UPDATE T SET A = DATE '2017-12-31'", true},
      {"UPDATE T SET A = DATE '2006-01-05'", "UPDATE T SET A = DATE '2006-1-5'", false},
      {"UPDATE T SET A = DATE '2006-01-05'", "UPDATE T SET A = '2006-01-05'", false},
      {"INSERT INTO T (A) VALUES ('x')", "INSERT INTO T (A) VALUES ('')", false},
      {"INSERT INTO T (A) VALUES ('x')", "INSERT INTO T (A) VALUES (N'x')", false},
      {"INSERT INTO T (A) VALUES ('x')", "INSERT INTO T (A) VALUES (q'[x]')", false},
      // names
      {"INSERT INTO T (A) VALUES (1)", "INSERT INTO U (A) VALUES (1)", false},
      {"INSERT INTO T (A) VALUES (1)", "INSERT INTO \"T\" (A) VALUES (1)", false},
  };
  for (const auto& p : pairs) {
    SCOPED_TRACE(std::string(p.a) + " / " + p.b);
    const auto a = literalText(p.a);
    const auto b = literalText(p.b);
    ASSERT_TRUE(a);
    EXPECT_EQ(b && a->key == b->key, p.same);
  }
  // no shape: other statements, binds, no literal of a class
  for (const char* sql : {"WITH X AS (SELECT 1 FROM DUAL) SELECT * FROM X", "INSERT INTO T SELECT * FROM S", "INSERT ALL INTO T VALUES (1) SELECT * FROM DUAL",
                          "MERGE INTO T USING S ON (T.A = S.A) WHEN MATCHED THEN UPDATE SET B = 1",
                          "INSERT INTO T (A) VALUES (:1)", "UPDATE T SET A = NULL", "INSERT INTO T VALUES (1.5e3)",
                          "INSERT INTO T VALUES ('open"})
    EXPECT_FALSE(literalText(sql)) << sql;
  // a text whose number overflows is left to the whole path, which reports it
  EXPECT_FALSE(literalText("UPDATE T SET A = 1 WHERE B = '" + std::string(130, '9') + "'"));
}

// A text read against the one before it (its bytes outside the literals
// compared, each literal scanned again in its place) gives what its own
// whole scan gives, and is read so exactly when that scan gives the key of
// the one before it.
TEST(LiteralShapes, ATextReadAgainstTheLastOneGivesWhatItsOwnScanGives) {
  const std::vector<std::string> texts = {
      "INSERT INTO T (A, B, C) VALUES (1, 'x', 2.5)",
      "UPDATE T SET A=1,B='x' WHERE C=2",
      "UPDATE T SET A = 5d, B = 'it''s' WHERE C = 7 AND D = '5'",
      "DELETE FROM T WHERE A = 12 AND B = ' 5 ' -- 1",
      "UPDATE T SET A = 1 WHERE B = 'x'",
      "INSERT INTO T VALUES (1,2)",
      "UPDATE T SET D = DATE '2006-01-05', E = -2.5, F = (-7) WHERE G = -0.25",
  };
  const std::vector<std::string> values = {
      "7", "0012", "123456789012345", "1234567890123456", "1.5", "1.", "1..2", "1e5", "1e", "1e+", "1e+5", "5d", "5f",
      "5dx", "5 d", "-1", "'y'", "'it''s'", "''", "' 5 '", "'5'", "'1e999999'", "'a''", "N'x'", "q'[x]'", "'open",
      "x", "", "'x' ||'y'", "'\n'", "2.50", "-3", "-3.5", "- 3", "--3", "-.5", "'2017-12-31'", "'2017-1-31'",
  };
  auto expectSame = [](const server::dml::LiteralText& read, const server::dml::LiteralText& own) {
    EXPECT_EQ(read.key, own.key);
    ASSERT_EQ(read.literals.size(), own.literals.size());
    for (size_t j = 0; j < own.literals.size(); ++j) {
      const auto &x = read.literals[j], &y = own.literals[j];
      EXPECT_EQ(x.value, y.value);
      EXPECT_EQ(x.number, y.number);
      EXPECT_EQ(x.readsAsNumber, y.readsAsNumber);
      EXPECT_EQ(x.begin, y.begin);
      EXPECT_EQ(x.end, y.end);
      EXPECT_EQ(x.places, y.places);
      EXPECT_EQ(x.date, y.date);
    }
  };
  for (const std::string& base : texts) {
    const auto last = literalText(base);
    ASSERT_TRUE(last) << base;
    for (size_t k = 0; k < last->literals.size(); ++k)
      for (const std::string& v : values) {
        const auto& l = last->literals[k];
        const std::string sql = base.substr(0, l.begin) + v + base.substr(l.end);
        SCOPED_TRACE(base + " -> " + sql);
        const auto own = literalText(sql);
        server::dml::LiteralText read = *last;
        const bool again = server::dml::literalTextAgain(sql, base, read);
        ASSERT_EQ(again, own && own->key == last->key);
        if (!again) {
          // scanned whole into what the read left part way, as the session does
          ASSERT_EQ(server::dml::readLiteralText(sql, read), own.has_value());
          if (own) expectSame(read, *own);
          continue;
        }
        expectSame(read, *own);
      }
  }
  // what is outside the literals must be the same bytes
  for (const char* other : {"INSERT INTO T (A, B, D) VALUES (1, 'x', 2.5)", "insert into T (A, B, C) VALUES (1, 'x', 2.5)",
                            "INSERT INTO T (A, B, C) VALUES (1, 'x', 2.5) ", "INSERT INTO T (A, B, C) VALUES (1, 'x', 2.5"}) {
    server::dml::LiteralText read = *literalText(texts[0]);
    EXPECT_FALSE(server::dml::literalTextAgain(other, texts[0], read)) << other;
  }
}

// Which literals may take other values: whole values assigned or compared
// with a column; any other literal must be the same for a text to share.
TEST(LiteralShapes, OnlyValuesAssignedOrComparedWithAColumnArePlaced) {
  const struct {
    const char* sql;
    const char* placed;  // per classed literal: 'v' placed, '-' fixed
  } cases[] = {
      {"INSERT INTO T (A, B) VALUES (1, 'x')", "vv"},
      {"INSERT INTO T (A, B) VALUES (1 + 2, ('x'))", "---"},
      {"INSERT INTO T (A, B) VALUES (SUBSTR('abc', 1, 2), 'x')", "---v"},
      {"UPDATE T SET A = 1, B = B || 'x' WHERE C = 5 AND (D > 'k' OR 7 <= E)", "v-vvv"},
      {"UPDATE T SET A = A + 1 WHERE ROWNUM < 5 AND LEVEL = 2 AND C = 3 AND S.NEXTVAL = 4", "v--v-"},
      {"UPDATE T SET A = B * 2, C = 3 - C, D = D + 1 + 2, E = (E / 4), F = F - (5), G = G + -6", "v-----v"},
      {"UPDATE T SET (A, B) = (SELECT 1, 2 FROM DUAL) WHERE NOT (C = 1)", "---"},
      {"DELETE FROM T WHERE A = 1 AND B IN (2, 3) AND C BETWEEN 4 AND 5 AND 'z' = D", "v----v"},
      {"DELETE FROM T WHERE A = (SELECT 1 FROM DUAL) AND B = -2", "-v"},
      {"UPDATE T SET A = 1.25, B = -3, C = DATE '2006-01-05', D = TO_DATE('2006-01-05', 'YYYY-MM-DD') WHERE E = -0.5",
       "vvvv-v"},
      {"UPDATE T SET A = A + 1.5, B = (DATE '2006-01-05'), C = DATE '2006-1-5' WHERE F - 1 = 2 AND G = TO_CHAR('x')",
       "v-----"},
      // a query's own WHERE, of one query block
      {"SELECT A, 1 FROM T WHERE B = 2 AND (C > 'x' OR D = -3) AND E = DATE '2006-01-05'", "-vvvv"},
      {"SELECT A FROM (SELECT A FROM T WHERE B = 1) WHERE A IN (SELECT 2 FROM DUAL) AND A = 3", "--v"},
      {"SELECT A FROM T WHERE B = 1 UNION SELECT A FROM T WHERE B = 2", "--"},
      {"SELECT A FROM T WHERE B = 1 FOR UPDATE", "-"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sql);
    const auto text = literalText(c.sql);
    ASSERT_TRUE(text);
    server::sql::Parser parser(c.sql);
    const server::sql::Statement st = parser.parseStatement();
    std::string placed;
    for (bool v : server::dml::literalsAsValues(st, *text)) placed += v ? 'v' : '-';
    EXPECT_EQ(placed, c.placed);
  }
}

// A session of U with its transaction open, and what runs before each of
// its statements: in the session that learns nothing, another session's
// commit that ends what it learnt, so its texts are translated whole.
struct Learner {
  std::unique_ptr<server::Session> u;
  std::function<void()> ping;
};
Learner learner(test::TestHome& home, server::Session& sys, bool learnt) {
  Learner l{home.logon("U", "U"), [&sys, learnt] {
              if (!learnt) sys.execute("UPDATE PING SET N = N + 1");
            }};
  l.u->setAutoCommit(false);
  return l;
}

// Every statement runs twice: in a session that learnt its shape, and in
// one whose learning another session's commit ends before each statement
// (its texts are translated whole). Both give the same outcomes.
TEST(LiteralShapes, EachTextOfASharedShapeWritesItsOwnValuesAndFailsWithItsOwnError) {
  test::TestHome home;
  auto sys = home.sys();
  for (const char* sql : {"CREATE USER U IDENTIFIED BY U DEFAULT TABLESPACE USERS QUOTA UNLIMITED ON USERS",
                          "GRANT CREATE SESSION TO U",
                          "CREATE TABLE U.T (ID NUMBER(4) CONSTRAINT T_PK PRIMARY KEY, NAME VARCHAR2(5), "
                          "AMOUNT NUMBER(4,1), CODE CHAR(3))",
                          "CREATE TABLE PING (N NUMBER)", "INSERT INTO PING VALUES (0)", "COMMIT"})
    sys->execute(sql);
  auto ins = [](const std::string& id, const std::string& name, const std::string& amount, const std::string& code) {
    return "INSERT INTO T (ID, NAME, AMOUNT, CODE) VALUES (" + id + ", '" + name + "', " + amount + ", '" + code + "')";
  };
  auto upd = [](const std::string& name, const std::string& id) {
    return "UPDATE T SET NAME = '" + name + "', AMOUNT = AMOUNT + 1 WHERE ID = " + id;
  };
  auto byCode = [](const std::string& amount, const std::string& code) {
    return "UPDATE T SET AMOUNT = " + amount + " WHERE CODE = '" + code + "'";
  };
  auto del = [](const std::string& id) { return "DELETE FROM T WHERE ID = " + id; };
  // two texts of each shape, translated whole: the shape is learnt (the
  // first INSERT's context has no pending rows yet)
  const std::vector<std::string> learning = {
      ins("100", "w", "0", "z"), ins("101", "w1", "1", "x"), ins("102", "w22", "2", "y"),
      upd("u1", "101"),          upd("u22", "102"),          byCode("7", "x"),
      byCode("8", "y"),          del("100"),                 del("101"),
      del("102")};
  const struct {
    std::string sql;
    bool shared;
    const char* outcome;
  } cases[] = {
      {ins("1", "one", "10", "a"), true, "1"},
      {ins("2", "abcdef", "3", "c"), true,
       "ORA-12899: value too large for column \"U\".\"T\".\"NAME\" (actual: 6, maximum: 5)"},
      {ins("3", "c", "12345", "c"), true, "ORA-01438: value larger than specified precision allowed for this column"},
      {ins("1", "dup", "4", "d"), true, "ORA-00001: unique constraint (U.T_PK) violated"},
      {ins("6", "six", "6", "abcd"), true,
       "ORA-12899: value too large for column \"U\".\"T\".\"CODE\" (actual: 4, maximum: 3)"},
      // a text that reads as a number has a shape of its own, one that does not another
      {"INSERT INTO T (ID, NAME, AMOUNT, CODE) VALUES ('4', 'four', 4, 'd')", false, "1"},
      {"INSERT INTO T (ID, NAME, AMOUNT, CODE) VALUES ('x5', 'five', 5, 'e')", false, "ORA-01722: invalid number"},
      {"UPDATE T SET AMOUNT = 1 WHERE ID = '" + std::string(130, '9') + "'", false, "ORA-01426: numeric overflow"},
      // a quote in the value, doubled in the query the template writes
      {upd("o''k", "1"), true, "1"},
      {upd("toolong", "1"), true,
       "ORA-12899: value too large for column \"U\".\"T\".\"NAME\" (actual: 7, maximum: 5)"},
      {upd("none", "999"), true, "0"},
      // CODE 'a  ' against 'a': blank-padded
      {byCode("0", "a"), true, "1"},
      {byCode("100000", "a"), true, "ORA-01438: value larger than specified precision allowed for this column"},
      {del("4"), true, "1"},
      {del("4"), true, "0"},
  };
  const std::vector<std::string> left = {"1|o'k|0|a  "};
  for (const bool learnt : {true, false}) {
    SCOPED_TRACE(learnt ? "learnt" : "translated whole");
    auto [u, ping] = learner(home, *sys, learnt);
    for (const std::string& sql : learning) {
      ping();
      ASSERT_EQ(outcome(*u, sql), "1") << sql;
    }
    for (const auto& c : cases) {
      SCOPED_TRACE(c.sql);
      ping();
      EXPECT_EQ(shares(*u, c.sql), learnt && c.shared);
      EXPECT_EQ(outcome(*u, c.sql), c.outcome);
    }
    EXPECT_EQ(test::rows(*u, "SELECT ID, NAME, AMOUNT, CODE FROM T ORDER BY ID"), left);
    u->execute("ROLLBACK");
  }
}

// Decimals (by their places), signed numbers and dates (DATE '...' and
// TO_DATE of a text) take other values in a learnt shape: every text gives
// the outcome and leaves the rows it gives translated whole (rounding to
// the column's scale, precision and date errors included).
TEST(LiteralShapes, DecimalsSignsAndDatesOfASharedShapeActAsTranslatedWhole) {
  test::TestHome home;
  auto sys = home.sys();
  for (const char* sql : {"CREATE USER U IDENTIFIED BY U DEFAULT TABLESPACE USERS QUOTA UNLIMITED ON USERS",
                          "GRANT CREATE SESSION TO U",
                          "CREATE TABLE U.D (ID NUMBER(4) PRIMARY KEY, AMOUNT NUMBER(5,1), BORN DATE)",
                          "CREATE TABLE PING (N NUMBER)", "INSERT INTO PING VALUES (0)", "COMMIT"})
    sys->execute(sql);
  auto ins = [](const std::string& id, const std::string& amount, const std::string& born) {
    return "INSERT INTO D (ID, AMOUNT, BORN) VALUES (" + id + ", " + amount + ", DATE '" + born + "')";
  };
  auto upd = [](const std::string& amount, const std::string& born, const std::string& id) {
    return "UPDATE D SET AMOUNT = " + amount + ", BORN = TO_DATE('" + born + "', 'YYYY-MM-DD HH24:MI') WHERE ID = " + id;
  };
  auto del = [](const std::string& amount) { return "DELETE FROM D WHERE AMOUNT = " + amount; };
  auto step = [](const char* op, const std::string& by, const std::string& id) {
    return "UPDATE D SET AMOUNT = AMOUNT " + std::string(op) + " " + by + " WHERE ID = " + id;
  };
  // a key and an amount of one value in both texts that learn the shape
  auto same = [](const std::string& amount, const std::string& id) {
    return "UPDATE D SET AMOUNT = " + amount + " WHERE ID = " + id;
  };
  const std::vector<std::string> learning = {
      // the first INSERT's context has no pending rows yet
      ins("100", "1.25", "2006-01-05"), ins("101", "2.75", "2006-02-06"), ins("102", "3.75", "2006-03-07"),
      upd("-1.5", "2006-01-05 10:30", "100"), upd("-2.5", "2006-03-05 11:45", "101"),
      step("*", "2", "100"), step("*", "3", "101"), step("/", "2", "100"), step("/", "4", "101"),
      step("+", "-1.5", "100"), step("+", "-2.5", "101"),
      same("100", "100"), same("101", "101"),
      del("-7.5"), del("-8.5"), "DELETE FROM D WHERE ID >= 100"};
  const struct {
    std::string sql;
    bool shared;
  } cases[] = {
      {ins("1", "12.35", "2017-12-31"), true},
      {ins("2", "9999.95", "2006-01-05"), true},
      {ins("3", "0.05", "2006-02-30"), true},
      {ins("4", "-0.05", "2006-1x-05"), false},  // a sign of its own
      {ins("5", "0.15", "2006-1x-05"), true},
      {ins("6", "10.1", "2008-02-29"), false},    // one place: another class
      {ins("7", "003.10", "2008-02-29"), false},  // one place once its zero is gone
      {upd("-0.5", "2017-12-31 23:59", "1"), true},
      {upd("-123.4", "2017-13-01 00:00", "1"), true},
      {upd("-99999.9", "2017-01-01 00:00", "6"), true},
      {upd("-4.9", "2017-01-01 7:05", "999"), true},
      {step("*", "10", "7"), true},
      {step("*", "100000", "7"), true},
      {step("/", "0", "6"), true},
      {step("/", "3", "6"), true},
      // a signed step: its sign is its class's
      {step("+", "-0.5", "7"), true},
      {step("+", "-99999.5", "6"), true},
      {step("-", "-0.5", "7"), false},
      {step("*", "-2", "7"), false},
      {same("6", "7"), true},
      {del("-0.5"), true},
      {del("-0.50"), true},
      {del("-1"), false},
  };
  std::vector<std::vector<std::string>> outcomes(2);
  std::vector<std::vector<std::string>> left(2);
  for (const bool learnt : {true, false}) {
    SCOPED_TRACE(learnt ? "learnt" : "translated whole");
    auto [u, ping] = learner(home, *sys, learnt);
    for (const std::string& sql : learning) {
      ping();
      outcome(*u, sql);
    }
    for (const auto& c : cases) {
      SCOPED_TRACE(c.sql);
      ping();
      EXPECT_EQ(shares(*u, c.sql), learnt && c.shared);
      outcomes[learnt].push_back(outcome(*u, c.sql));
    }
    left[learnt] = test::rows(*u, "SELECT ID, AMOUNT, TO_CHAR(BORN, 'YYYY-MM-DD HH24:MI') FROM D ORDER BY ID");
    u->execute("ROLLBACK");
  }
  EXPECT_EQ(outcomes[1], outcomes[0]);
  EXPECT_EQ(left[1], left[0]);
  EXPECT_EQ(left[1], (std::vector<std::string>{"6|3.4|2008-02-29 00:00", "7|6|2008-02-29 00:00"}));
}

// U's held transaction of one-row UPDATEs of its table D (nine rows), and
// whether each text ran with the plan kept for its learnt shape; PING is
// what another session commits.
struct LearntUpdates {
  test::TestHome home;
  std::unique_ptr<server::Session> sys = home.sys(), u;
  LearntUpdates() {
    for (const char* sql : {"CREATE USER U IDENTIFIED BY U DEFAULT TABLESPACE USERS QUOTA UNLIMITED ON USERS",
                            "GRANT CREATE SESSION TO U",
                            "CREATE TABLE U.D (ID NUMBER(5) PRIMARY KEY, AMOUNT NUMBER(5,1), FILL VARCHAR2(400))",
                            "INSERT INTO U.D (ID, AMOUNT) SELECT LEVEL, 0 FROM DUAL CONNECT BY LEVEL <= 9",
                            "CREATE TABLE PING (N NUMBER)", "INSERT INTO PING VALUES (0)", "COMMIT"})
      sys->execute(sql);
    u = home.logon("U", "U");
    u->setAutoCommit(false);
  }
  static std::string upd(int v) {
    return "UPDATE D SET AMOUNT = " + std::to_string(v) + " WHERE ID = " + std::to_string(v);
  }
  bool tookLearnt(int v) {
    EXPECT_EQ(outcome(*u, upd(v)), "1");
    const auto shape = server::dml::LiteralShapes::of(static_cast<server::ServerSession&>(*u)).shape(literalText(upd(v))->key);
    return shape->learnt && shape->kept.has_value();
  }
};

// A learnt shape whose plan the lookups' cache forgot (another session
// committed) takes it again from the next text translated whole, also a
// shape that had to learn from a text of distinct values (a key and an
// amount of one value in each text).
TEST(LiteralShapes, AShapeWhosePlanTheCacheForgotTakesItAgainFromOneText) {
  LearntUpdates t;
  // the first text without pending rows, two more to learn from
  for (int v = 1; v <= 3; ++v) t.tookLearnt(v);
  EXPECT_TRUE(t.tookLearnt(4));
  t.sys->execute("UPDATE PING SET N = N + 1");
  EXPECT_FALSE(t.tookLearnt(5));
  EXPECT_TRUE(t.tookLearnt(6));
  EXPECT_TRUE(t.tookLearnt(7));
  EXPECT_EQ(test::rows(*t.u, "SELECT ID, AMOUNT FROM D WHERE AMOUNT > 0 ORDER BY ID"),
            (std::vector<std::string>{"1|1", "2|2", "3|3", "4|4", "5|5", "6|6", "7|7"}));
  t.u->execute("ROLLBACK");
}

// A text run again where its learnt plan is not the one kept (its table had
// no pending rows, the plan was learnt with them) learns only that text
// from the two runs: the shape keeps what it learnt for other values too.
TEST(LiteralShapes, ATextRunAgainKeepsWhatItsShapeLearntForOtherValues) {
  LearntUpdates t;
  for (int v = 1; v <= 3; ++v) t.tookLearnt(v);
  EXPECT_TRUE(t.tookLearnt(4));
  for (int run = 0; run < 3; ++run) {
    t.u->execute("ROLLBACK");
    EXPECT_EQ(t.tookLearnt(1), run == 2) << run;
  }
  EXPECT_TRUE(t.tookLearnt(5));
  EXPECT_TRUE(t.tookLearnt(6));
  // both kept: each text takes the one its plan was learnt with
  t.u->execute("ROLLBACK");
  EXPECT_TRUE(t.tookLearnt(1));
  EXPECT_TRUE(t.tookLearnt(7));
  EXPECT_EQ(test::rows(*t.u, "SELECT ID, AMOUNT FROM D WHERE AMOUNT > 0 ORDER BY ID"),
            (std::vector<std::string>{"1|1", "7|7"}));
  t.u->execute("ROLLBACK");
}

// A commit of the session's own segment growth (its pending rows outgrew
// the table's extents) writes nothing the lookups' cache keeps: a learnt
// shape keeps its plan past it, but not past another session's commit
// that came after it.
TEST(LiteralShapes, TheSessionsOwnSegmentGrowthKeepsWhatWasLearnt) {
  LearntUpdates t;
  auto blocks = [&] { return test::one(*t.sys, "SELECT BLOCKS FROM DBA_SEGMENTS WHERE OWNER = 'U' AND SEGMENT_NAME = 'D'"); };
  // pending rows enough to grow the table's segment by a few extents
  auto grow = [&](int from) {
    const std::string before = blocks();
    EXPECT_EQ(outcome(*t.u, "INSERT INTO D SELECT " + std::to_string(from) +
                                " + LEVEL, 0, RPAD('x', 400, 'x') FROM DUAL CONNECT BY LEVEL <= 1000"),
              "1000");
    EXPECT_NE(blocks(), before);
  };
  for (int v = 1; v <= 3; ++v) t.tookLearnt(v);
  EXPECT_TRUE(t.tookLearnt(4));
  grow(1000);
  EXPECT_TRUE(t.tookLearnt(5));
  grow(2000);
  t.sys->execute("UPDATE PING SET N = N + 1");
  EXPECT_FALSE(t.tookLearnt(6));
  EXPECT_TRUE(t.tookLearnt(7));
  EXPECT_EQ(test::rows(*t.u, "SELECT COUNT(*), SUM(AMOUNT) FROM D"), std::vector<std::string>{"2009|28"});
  t.u->execute("ROLLBACK");
}

// What was learnt follows the catalog: another session's DDL and grants
// reach the next text of a learnt shape.
TEST(LiteralShapes, DdlAndGrantsEndWhatWasLearnt) {
  test::TestHome home;
  auto sys = home.sys();
  for (const char* sql : {"CREATE USER U IDENTIFIED BY U DEFAULT TABLESPACE USERS QUOTA UNLIMITED ON USERS",
                          "CREATE USER R IDENTIFIED BY R", "GRANT CREATE SESSION TO U, R",
                          "CREATE TABLE U.T (ID NUMBER(4), NAME VARCHAR2(5))",
                          "CREATE TABLE U.T2 (ID NUMBER(4), NAME VARCHAR2(8))", "GRANT INSERT, SELECT ON U.T TO R",
                          "GRANT INSERT, SELECT ON U.T2 TO R", "CREATE SYNONYM R.T FOR U.T"})
    sys->execute(sql);
  auto ins = [](int id, const std::string& name) {
    return "INSERT INTO T (ID, NAME) VALUES (" + std::to_string(id) + ", '" + name + "')";
  };
  auto r = home.logon("R", "R");
  r->setAutoCommit(false);
  int id = 0;
  auto learn = [&] {
    for (int k = 0; k < 3 && !shares(*r, ins(id + 1, "x")); ++k) ASSERT_EQ(outcome(*r, ins(++id, "x")), "1");
    ASSERT_TRUE(shares(*r, ins(id + 1, "x")));
  };
  learn();
  EXPECT_EQ(outcome(*r, ins(++id, "seven77")),
            "ORA-12899: value too large for column \"U\".\"T\".\"NAME\" (actual: 7, maximum: 5)");
  sys->execute("CREATE OR REPLACE SYNONYM R.T FOR U.T2");
  EXPECT_EQ(outcome(*r, ins(++id, "seven77")), "1");
  EXPECT_EQ(test::rows(*r, "SELECT ID, NAME FROM U.T2"), std::vector<std::string>{std::to_string(id) + "|seven77"});
  learn();
  sys->execute("REVOKE INSERT ON U.T2 FROM R");
  EXPECT_EQ(outcome(*r, ins(++id, "x")), "ORA-01031: insufficient privileges");
  r->execute("ROLLBACK");
}

// A text of a learnt shape run again takes the plan found for the one
// before it only while that is what its key finds: another session's DDL
// and the session's own schema send it elsewhere.
TEST(LiteralShapes, ATextRunAgainTakesThePlanOfItsTablesAsTheyAreNow) {
  test::TestHome home;
  auto sys = home.sys();
  for (const char* sql : {"CREATE USER U IDENTIFIED BY U DEFAULT TABLESPACE USERS QUOTA UNLIMITED ON USERS",
                          "CREATE USER U2 IDENTIFIED BY U2 DEFAULT TABLESPACE USERS QUOTA UNLIMITED ON USERS",
                          "CREATE USER R IDENTIFIED BY R", "GRANT CREATE SESSION TO R",
                          "CREATE TABLE U.T (ID NUMBER(4), NAME VARCHAR2(5))",
                          "CREATE TABLE U.T2 (ID NUMBER(4), NAME VARCHAR2(5))",
                          "CREATE TABLE U2.T (ID NUMBER(4), NAME VARCHAR2(5))", "GRANT INSERT, SELECT ON U.T TO R",
                          "GRANT INSERT, SELECT ON U.T2 TO R", "GRANT INSERT, SELECT ON U2.T TO R",
                          "CREATE SYNONYM R.T FOR U.T"})
    sys->execute(sql);
  auto r = home.logon("R", "R");
  r->setAutoCommit(false);
  int id = 0;
  auto ins = [&] { return "INSERT INTO T (ID, NAME) VALUES (" + std::to_string(++id) + ", 'x')"; };
  // enough texts of the shape for the last ones to take a learnt plan kept
  // for the tables as they are (the first with no pending rows and two more
  // translated whole, then one found by its key)
  auto learn = [&] {
    for (int k = 0; k < 5; ++k) ASSERT_EQ(outcome(*r, ins()), "1");
    ASSERT_TRUE(shares(*r, "INSERT INTO T (ID, NAME) VALUES (0, 'x')"));
  };
  auto lastIn = [&](const std::string& table) {
    return test::rows(*r, "SELECT COUNT(*) FROM " + table + " WHERE ID = " + std::to_string(id));
  };
  const std::vector<std::string> one = {"1"};
  learn();
  EXPECT_EQ(lastIn("U.T"), one);
  sys->execute("CREATE OR REPLACE SYNONYM R.T FOR U.T2");
  EXPECT_EQ(outcome(*r, ins()), "1");
  EXPECT_EQ(lastIn("U.T2"), one);
  learn();
  EXPECT_EQ(lastIn("U.T2"), one);
  r->execute("ALTER SESSION SET CURRENT_SCHEMA = U2");
  EXPECT_EQ(outcome(*r, ins()), "1");
  EXPECT_EQ(lastIn("U2.T"), one);
  r->execute("ROLLBACK");
}

}  // namespace

// A learnt query hands over its parameterized form with each text's values
// in their places: exactly what parameterizing the written query gives, or
// nothing where a value is written as no single literal of its place's kind.
TEST(LiteralShapes, ALearntQueryGivesTheParameterizedFormOfTheQueryItWrites) {
  using server::dml::LiteralSample;
  using server::dml::LiteralTemplate;
  using server::dml::TextLiteral;
  // NAME = 'ab' (a text), AMOUNT = 5 (a number), CODE = '7' (a text compared
  // as a number), among constants of the query's own
  auto query = [](const std::string& name, const std::string& amount, const std::string& code) {
    return "SELECT t1.rowid, " + name + ", 3, " + amount + " FROM \"U.T\" AS t1 WHERE (t1.\"CODE\" = " + code +
           ") AND t1.\"K\" = 'fixed' AND t1.\"N\" = 12";
  };
  auto literals = [](const std::string& name, const std::string& amount, const std::string& code) {
    return std::vector<TextLiteral>{{name, false, 0}, {amount, true, 10}, {code, false, 20}};
  };
  const LiteralSample first{{"ab", "5", "7"}, query("'ab'", "5", "7")};
  const LiteralSample second{{"cd", "6", "8"}, query("'cd'", "6", "8")};
  const auto learnt = LiteralTemplate::learn(first, second, literals("cd", "6", "8"), {true, true, true});
  ASSERT_TRUE(learnt);
  const struct {
    std::vector<std::string> values;
    bool handed;  // the parameterized form comes with the query
  } cases[] = {
      {{"xy", "6", "8"}, true},
      // longer and shorter values move the constants after them
      {{"it's a much longer name", "123456789", "99999"}, true},
      {{"z", "0", "0"}, true},
      {{"a?b:c", "7", "1"}, true},
      // a number written with a point, a sign or past 18 digits is no parameter
      {{"xy", "6", "1.5"}, false},
      {{"xy", "6", "-3"}, false},
      {{"xy", "6", "12345678901234567890"}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.values[0] + " " + c.values[1] + " " + c.values[2]);
    std::optional<server::dml::ParameterizedQuery> shape = server::dml::ParameterizedQuery{};
    const auto select = learnt->select(literals(c.values[0], c.values[1], c.values[2]), &shape);
    ASSERT_TRUE(select);
    EXPECT_EQ(shape.has_value(), c.handed) << *select;
    if (!shape) continue;
    const auto whole = server::dml::parameterizeLiterals(*select);
    ASSERT_TRUE(whole);
    EXPECT_EQ(shape->text, whole->text);
    EXPECT_EQ(shape->values, whole->values);
    EXPECT_EQ(shape->spans, whole->spans);
  }
}
