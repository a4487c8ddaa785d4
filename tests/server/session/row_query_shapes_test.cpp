// A row query's literals become parameters, so that statements which differ
// only in their values share one prepared statement; the text is left whole
// wherever a literal means more than its value or sits inside a token.

#include <gtest/gtest.h>

#include <string>

#include "server/session/row_query_shape.h"

using tarvik::server::dml::LiteralValue;
using tarvik::server::dml::parameterizeLiterals;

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
      // a literal that means more than its value: the text is kept whole
      {"SELECT a FROM t WHERE b = 1 ORDER BY 1", "<whole>"},
      {"SELECT a, count(*) FROM t WHERE b = 1 GROUP BY 1", "<whole>"},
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

}  // namespace
