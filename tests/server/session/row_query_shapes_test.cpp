// A row query's literals become parameters, so that statements which differ
// only in their values share one prepared statement; the text is left whole
// wherever a literal means more than its value or sits inside a token.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "server/session/row_query_shape.h"

using tarvik::server::dml::LiteralValue;
using tarvik::server::dml::parameterizeLiterals;
using tarvik::server::dml::pinnedRowQuery;

namespace {

// The shape and its values as one line: the text, then " | " and each value
// (numbers bare, strings in brackets); "<whole>" when the text is kept as is.
std::string shapeOf(const std::string& sql) {
  const auto shape = parameterizeLiterals(sql);
  if (!shape) return "<whole>";
  std::string out = shape->text + " |";
  for (const LiteralValue& v : shape->values)
    out += std::holds_alternative<int64_t>(v) ? " " + std::to_string(std::get<int64_t>(v))
                                              : " [" + std::get<std::string>(v) + "]";
  return out;
}

TEST(RowQueryShapes, LiteralsBecomeParametersOnlyWhereTheyStandAlone) {
  const struct {
    const char* sql;
    const char* shape;
  } cases[] = {
      // the statements of a worksheet's transaction
      {"SELECT 100, 'new 100', ROUND_NUM((CAST(25 AS REAL) / 10), 2)",
       "SELECT ?1, ?2, ROUND_NUM((CAST(?3 AS REAL) / ?4), ?5) | 100 [new 100] 25 10 2"},
      {"SELECT t1.rowid FROM \"BENCH.KEYED\" AS t1 WHERE (t1.\"ID\" = 17)",
       "SELECT t1.rowid FROM \"BENCH.KEYED\" AS t1 WHERE (t1.\"ID\" = ?1) | 17"},
      // quotes inside a string; a quoted name with digits and a doubled quote
      {"SELECT 'it''s', \"a\"\"9\" FROM temp.\"ins$615\" WHERE x = -5",
       "SELECT ?1, \"a\"\"9\" FROM temp.\"ins$615\" WHERE x = -?2 | [it's] 5"},
      // digits of names and numbers that are no integers stay
      {"SELECT t1.c2, s$.\"x\", 1.5, .5, 1e-5, 2E+3, 0x1F, X'0A' FROM t1 WHERE v = 7",
       "SELECT t1.c2, s$.\"x\", 1.5, .5, 1e-5, 2E+3, 0x1F, X'0A' FROM t1 WHERE v = ?1 | 7"},
      // the text's own parameters: kept whole
      {"SELECT ?1, 'a'", "<whole>"},
      {"SELECT :n, 'a'", "<whole>"},
      {"SELECT $v, 'a'", "<whole>"},
      // past what an integer holds exactly: stays
      {"SELECT 9223372036854775807, 42", "SELECT 9223372036854775807, ?1 | 42"},
      // past ORDER or GROUP a literal may mean a column: those stay as written
      {"SELECT a FROM t WHERE b = 1 ORDER BY 1", "SELECT a FROM t WHERE b = ?1 ORDER BY 1 | 1"},
      {"SELECT a, count(*) FROM t WHERE b = 'x' GROUP BY 1 HAVING count(*) > 2 ORDER BY 2",
       "SELECT a, count(*) FROM t WHERE b = ?1 GROUP BY 1 HAVING count(*) > 2 ORDER BY 2 | [x]"},
      {"SELECT a FROM t ORDER BY 1", "<whole>"},
      {"SELECT sum(a) OVER (ORDER BY b ROWS 2 PRECEDING) FROM t WHERE c = 1", "<whole>"},
      // a literal that means more than its value elsewhere: the text is kept whole
      {"SELECT sum(a) OVER (ROWS 2 PRECEDING) FROM t", "<whole>"},
      {"SELECT a FROM t INDEXED BY i WHERE b = 1", "<whole>"},
      {"SELECT likelihood(a = 1, 0.5) FROM t", "<whole>"},
      {"SELECT 1 -- note", "<whole>"},
      // ... but a quoted name that spells one of those words is a name
      {"SELECT t.\"ORDER\" FROM t WHERE t.\"GROUP\" = 3", "SELECT t.\"ORDER\" FROM t WHERE t.\"GROUP\" = ?1 | 3"},
      // nothing to share, or a string never closed
      {"SELECT a FROM t", "<whole>"},
      {"SELECT 'open", "<whole>"},
  };
  for (const auto& c : cases) EXPECT_EQ(shapeOf(c.sql), c.shape) << c.sql;
}

TEST(RowQueryShapes, TextsThatDifferOnlyInValuesShareTheirShape) {
  const auto a = parameterizeLiterals("SELECT 1, 'a', ORA_ADD(t.\"N\", 3) FROM t WHERE t.\"ID\" = 10");
  const auto b = parameterizeLiterals("SELECT 22, 'bb b', ORA_ADD(t.\"N\", 4) FROM t WHERE t.\"ID\" = 11");
  const auto c = parameterizeLiterals("SELECT 22, 'bb b', ORA_SUB(t.\"N\", 4) FROM t WHERE t.\"ID\" = 11");
  ASSERT_TRUE(a && b && c);
  EXPECT_EQ(a->text, b->text);
  EXPECT_NE(b->text, c->text);
}

// A row query through a table's overlay drops the pending rows' arm only
// where its outermost WHERE holds `column = ?n` for every column of one
// unique key among conjuncts joined by AND; the committed arm and the rest
// of the text stay as they were, but for the test of the hidden rows in the
// text without it.
TEST(RowQueryShapes, AQueryPinsAUniqueKeyOnlyByEqualitiesAmongTheConjunctsOfItsOutermostWhere) {
  const std::string head = "(SELECT rowid AS \"ROWID$\", \"ID\", \"A\", \"B\" FROM \"S.T\"";
  const std::string arm = " UNION ALL SELECT rid, \"ID\", \"A\", \"B\" FROM \"pending$\".\"ins$9\"";
  // a test of two conditions, the second the pending rows' own table
  const std::string test = "rowid NOT IN (SELECT rid FROM \"pending$\".\"del$9\") AND rowid NOT IN (SELECT rid FROM "
                           "\"pending$\".\"ins$9\")";
  const std::string committed = head + " WHERE " + test;
  const std::string overlay = committed + arm + ")";
  // the primary key (ID), a two-column unique key (A, B)
  const std::vector<std::pair<std::string, std::vector<std::string>>> keys = {{"S.PK", {"ID"}}, {"S.UQ", {"A", "B"}}};
  const std::string select = "SELECT t1.\"ROWID$\", t1.\"ID\", ?1, ROUND_NUM(ORA_ADD(t1.\"B\", 1), 2) FROM ";
  const struct {
    std::string where;  // after "... FROM <overlay> AS t1"
    const char* pinned;  // the key and its parameters, or "-" when none is pinned
  } cases[] = {
      {" WHERE (t1.\"ID\" = ?2)", "0: 2"},
      {" WHERE (?2 = t1.\"ID\")", "0: 2"},
      {" WHERE ((t1.\"A\" = ?3) AND (t1.\"ID\" = ?2))", "0: 2"},
      {" WHERE (((t1.\"B\" = ?2) AND (t1.\"X\" > ?4)) AND (t1.\"A\" = ?3))", "1: 3 2"},
      {" WHERE (t1.\"ID\" = ?2) LIMIT ?3", "0: 2"},
      // one part of the two-column key only
      {" WHERE (t1.\"A\" = ?2)", "-"},
      // an OR, a NOT, a BETWEEN, a value worked out, another alias, another column
      {" WHERE ((t1.\"ID\" = ?2) OR (t1.\"ID\" = ?3))", "-"},
      {" WHERE ((t1.\"ID\" = ?2) AND (t1.\"A\" = ?3) OR (t1.\"B\" = ?4))", "-"},
      {" WHERE (NOT (t1.\"ID\" = ?2))", "-"},
      {" WHERE (t1.\"ID\" BETWEEN (t1.\"ID\" = ?2) AND (t1.\"ID\" = ?3))", "-"},
      {" WHERE (t1.\"ID\" = ORA_ADD(?2, 10))", "-"},
      {" WHERE (t1.\"ID\" = -?2)", "-"},
      {" WHERE (t2.\"ID\" = ?2)", "-"},
      {" WHERE (t1.\"IDX\" = ?2)", "-"},
      {" WHERE (t1.\"ID\" = ?2 = ?3)", "-"},
      {" WHERE (t1.\"ID\" || ?3 = ?2)", "-"},
      {" WHERE (t1.\"ID\" IS ?2)", "-"},
      // more after the WHERE: a join, an order, a compound query
      {" WHERE (t1.\"ID\" = ?2) ORDER BY t1.\"A\"", "-"},
      {" WHERE (t1.\"ID\" = ?2) UNION ALL SELECT 1, 2, 3, 4 FROM dual", "-"},
      {", \"S.U\" AS t2 WHERE (t1.\"ID\" = ?2)", "-"},
  };
  for (const auto& c : cases) {
    const std::string query = select + overlay + " AS t1" + c.where;
    const auto p = pinnedRowQuery(query, head, test, arm, keys);
    std::string got = "-";
    if (p) {
      got = std::to_string(p->key) + ":";
      for (int n : p->params) got += " " + std::to_string(n);
      EXPECT_EQ(p->committedOnly, select + committed + ") AS t1" + c.where) << query;
      EXPECT_EQ(p->unprobed, select + head + ") AS t1" + c.where) << query;
    }
    EXPECT_EQ(got, c.pinned) << query;
  }
  // the overlay read elsewhere than in the outermost FROM, or not as a whole
  const std::string where = " AS t1 WHERE (t1.\"ID\" = ?2)";
  for (const std::string& query : {
           "SELECT (SELECT t1.\"A\" FROM " + overlay + where + ") FROM \"S.U\" AS t2",
           "SELECT t2.\"A\" FROM (SELECT * FROM " + overlay + where + ") AS t2",
           "SELECT t1.\"A\" FROM \"S.U\" AS t2, " + overlay + where,
           "SELECT t1.\"A\" FROM " + committed + ")" + where,
           "SELECT t1.\"A\" FROM " + committed + arm + " ORDER BY \"ID\")" + where,
           "SELECT t1.\"A\" FROM (SELECT * FROM " + overlay + " WHERE \"A\" > 1)" + where,
       })
    EXPECT_FALSE(pinnedRowQuery(query, head, test, arm, keys)) << query;
  // a committed arm that leaves out other sessions' in-flight rows keeps it
  const std::string inflight = head + " AS i$ WHERE " + test +
                               " AND NOT (i$.rowid BETWEEN ifnull((SELECT min(LO) FROM \"SYS.INFLIGHT$\" WHERE "
                               "\"OBJ#\" = 9), 0) AND 5)";
  const auto p = pinnedRowQuery(select + inflight + arm + ")" + where, head, test, arm, keys);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->committedOnly, select + inflight + ")" + where);
  EXPECT_EQ(p->unprobed, select + head + " AS i$ WHERE NOT (i$.rowid BETWEEN ifnull((SELECT min(LO) FROM "
                                        "\"SYS.INFLIGHT$\" WHERE \"OBJ#\" = 9), 0) AND 5))" + where);
}

}  // namespace
