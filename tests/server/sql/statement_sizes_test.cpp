// Statements of the sizes users paste and reports generate: each runs, or
// fails with the ORA- error of the limit it passes. Each runs in a child
// process, so a crash fails its case and not the whole program.

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "server/test_home.h"
#include "support/child_process.h"

using namespace tarvik;

namespace {

std::string repeat(int n, const std::function<std::string(int)>& part, const std::string& sep) {
  std::string s;
  for (int i = 0; i < n; ++i) s += (i ? sep : "") + part(i);
  return s;
}

std::string nested(int n, const std::string& inner, const std::string& before, const std::string& after) {
  std::string s = inner;
  for (int i = 0; i < n; ++i) s = before + s + after;
  return s;
}

struct SizeCase {
  const char* name;
  std::string sql;
  std::string expected;  // the first row's first value, "" for no row, or "ORA-nnnnn"
};

std::vector<SizeCase> sizeCases() {
  const auto number = [](int i) { return std::to_string(i); };
  const auto one = [](int) { return std::string("1"); };
  const auto branch = [](int i) { return "SELECT " + std::to_string(i) + " N FROM DUAL"; };
  const auto compare = [](int i) { return "1 = " + std::to_string(i); };
  return {
      {"plus chain of 40", "SELECT " + repeat(40, number, "+") + " FROM DUAL", "780"},
      {"plus chain of 800", "SELECT " + repeat(800, one, " + ") + " FROM DUAL", "800"},
      {"plus and minus chain of 20000", "SELECT 0" + repeat(20000, [](int i) { return i % 2 ? "+ 1" : "- 1"; }, " ") +
                                            " FROM DUAL", "0"},
      {"concatenation of 50", "SELECT " + repeat(50, [](int) { return std::string("'a'"); }, " || ") + " FROM DUAL",
       std::string(50, 'a')},
      {"concatenation of 800", "SELECT LENGTH(" + repeat(800, [](int) { return std::string("'ab'"); }, " || ") +
                                   ") FROM DUAL", "1600"},
      {"OR of 100", "SELECT 'y' FROM DUAL WHERE " + repeat(100, compare, " OR "), "y"},
      {"OR of 30000", "SELECT 'y' FROM DUAL WHERE " + repeat(30000, compare, " OR "), "y"},
      {"AND of 30000", "SELECT 'y' FROM DUAL WHERE " + repeat(30000, [](int) { return std::string("1 = 1"); }, " AND "),
       "y"},
      {"9 nested scalar subqueries", "SELECT " + nested(9, "SELECT 7 FROM DUAL", "(SELECT (", ") FROM DUAL)") +
                                         " FROM DUAL", "7"},
      {"12 nested EXISTS", nested(12, "SELECT 'y' FROM DUAL", "SELECT 'y' FROM DUAL WHERE EXISTS (", ")"), "y"},
      {"16 nested inline views", nested(16, "SELECT 5 X FROM DUAL", "SELECT X FROM (", ")"), "5"},
      {"300 nested scalar subqueries", "SELECT " + nested(300, "SELECT 7 FROM DUAL", "(SELECT (", ") FROM DUAL)") +
                                           " FROM DUAL", "ORA-01778"},
      {"UNION ALL of 200", "SELECT COUNT(*) FROM (" + repeat(200, branch, " UNION ALL ") + ")", "200"},
      {"UNION ALL of 5000", "SELECT SUM(N) FROM (" + repeat(5000, branch, " UNION ALL ") + ")", "12497500"},
      {"join of 70 tables", "SELECT COUNT(*) FROM " + repeat(70, [](int i) { return "DUAL d" + std::to_string(i); }, ", "),
       "1"},
      {"1000 result columns", "SELECT " + repeat(1000, [](int i) { return "1 C" + std::to_string(i); }, ", ") +
                                  " FROM DUAL", "1"},
      {"1001 result columns", "SELECT " + repeat(1001, [](int i) { return "1 C" + std::to_string(i); }, ", ") +
                                  " FROM DUAL", "ORA-01792"},
      {"1000 nested parentheses", "SELECT " + std::string(1000, '(') + "1" + std::string(1000, ')') + " FROM DUAL",
       "ORA-03095"},
      {"500 function arguments", "SELECT GREATEST(" + repeat(500, number, ", ") + ") FROM DUAL", "ORA-00939"},
      {"group function in WHERE", "SELECT 1 FROM DUAL WHERE COUNT(*) > 0", "ORA-00934"},
      {"window function in WHERE", "SELECT 1 FROM DUAL WHERE ROW_NUMBER() OVER (ORDER BY 1) = 1", "ORA-30483"},
      {"HAVING without GROUP BY", "SELECT COUNT(*) FROM DUAL HAVING COUNT(*) > 0", "1"},
      {"NUL byte in a literal", "SELECT LENGTH('a" + std::string(1, '\0') + "b') FROM DUAL", "3"},
      {"3000 nested blocks", "BEGIN " + nested(3000, "NULL;", "BEGIN ", " END;") + " END;", "ORA-06550"},
      {"3000 nested IFs", "BEGIN " + nested(3000, "NULL;", "IF 1 = 1 THEN ", " END IF;") + " END;", "ORA-06550"},
      {"EXEC alone", "EXEC", "ORA-00900"},
  };
}

// Runs the statement (after `setup`) on a fresh database; the outcome as
// SizeCase::expected spells it.
std::string outcome(const std::vector<std::string>& setup, const std::string& sql) {
  test::TestHome home;
  auto s = home.sys();
  s->setAutoCommit(false);
  for (const auto& st : setup) s->execute(st);
  try {
    auto c = s->execute(sql);
    std::vector<server::Value> row;
    if (!c->fetch(row)) return "";
    return row.empty() || row[0].isNull() ? "<null>" : row[0].raw();
  } catch (const server::OraError& e) {
    char code[16];
    snprintf(code, sizeof code, "ORA-%05d", e.code());
    return code;
  }
}

// A failure names the case, not its text of many kilobytes.
void PrintTo(const SizeCase& c, std::ostream* out) { *out << c.name; }

// Each size is a test of its own, named after its case.
class StatementSize : public ::testing::TestWithParam<SizeCase> {};

TEST_P(StatementSize, RunsOrFailsWithTheLimitsError) {
  const SizeCase& c = GetParam();
  const test::ChildOutcome r = test::runInChild([&] { return outcome({}, c.sql); }, std::chrono::seconds(120));
  EXPECT_EQ(r.ending, "");
  EXPECT_EQ(r.output, c.expected);
}

INSTANTIATE_TEST_SUITE_P(StatementSizes, StatementSize, ::testing::ValuesIn(sizeCases()),
                         [](const ::testing::TestParamInfo<SizeCase>& info) {
                           std::string name;
                           for (const char ch : std::string(info.param.name))
                             name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                           return name;
                         });

// A worksheet's normal state: the session holds an uncommitted change to
// the table the query reads several times over.
TEST(StatementSizes, UnionOverATableWithPendingRowsRuns) {
  const std::string branch = "SELECT A FROM T";
  std::string sql = "SELECT SUM(A) FROM (" + branch;
  for (int i = 1; i < 64; ++i) sql += " UNION ALL " + branch;
  sql += ")";
  const test::ChildOutcome r = test::runInChild(
      [&] { return outcome({"CREATE TABLE T (A NUMBER)", "INSERT INTO T VALUES (1)", "INSERT INTO T VALUES (2)"}, sql); },
      std::chrono::seconds(120));
  EXPECT_EQ(r.ending, "");
  EXPECT_EQ(r.output, "192");
}

}  // namespace
