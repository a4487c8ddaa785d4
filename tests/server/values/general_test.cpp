// NULL rules, DECODE, comparisons, concatenation and LIKE.
#include "values_fixture.h"

namespace tarvik::server::values::test {
namespace {

class NullRules : public ValuesCase {};
TEST_P(NullRules, FollowOracle) { EXPECT_EQ(db_.eval(GetParam().expr), GetParam().expected); }
INSTANTIATE_TEST_SUITE_P(Values, NullRules, ::testing::Values(
    Case{"NVL(NULL, 5)", "int 5"},
    Case{"NVL('', 'x')", "text 'x'"},
    Case{"NVL(3, 5)", "int 3"},
    Case{"NVL(NULL, NULL)", "null"},
    Case{"NVL(1)", "error ORA-00938: not enough arguments for function"},
    Case{"NVL(1, 2, 3)", "error ORA-00939: too many arguments for function"},
    Case{"NVL2(1, 'a', 'b')", "text 'a'"},
    Case{"NVL2(NULL, 'a', 7)", "text '7'"},
    Case{"COALESCE(NULL, '', 3, 4)", "int 3"},
    Case{"COALESCE(NULL, NULL)", "null"},
    Case{"ORA_CONCAT(NULL, NULL)", "null"},
    Case{"ORA_CONCAT('', '')", "null"},
    Case{"ORA_CONCAT('a', NULL)", "text 'a'"},
    Case{"ORA_CONCAT('_', NULL, 'x')", "text '_x'"},
    Case{"ORA_CONCAT(X'0AFF', 'h')", "text '0AFFh'"},
    Case{"GREATEST(1, '3', 2)", "int 3"},
    Case{"GREATEST('10', 9)", "text '9'"},
    Case{"LEAST('b', 'a', 'c')", "text 'a'"},
    Case{"LEAST(2, 'x')", "error ORA-01722: invalid number"},
    Case{"GREATEST(1, NULL)", "null"},
    Case{"ORA_CMP(10, '9')", "int 1"},
    Case{"ORA_CMP('10', '9')", "int -1"},
    Case{"ORA_CMP(1, NULL)", "null"}));

class Decode : public ValuesCase {};
TEST_P(Decode, MatchesAndConverts) { EXPECT_EQ(db_.eval(GetParam().expr), GetParam().expected); }
INSTANTIATE_TEST_SUITE_P(Values, Decode, ::testing::Values(
    Case{"DECODE(NULL, NULL, 'a', 'b')", "text 'a'"},
    Case{"DECODE(1, NULL, 0, 1)", "int 1"},
    Case{"DECODE('x', NULL, 'n')", "null"},
    Case{"DECODE(2, 1, 'one')", "null"},
    Case{"DECODE(2, 1, 'one', 2, 'two', 'many')", "text 'two'"},
    Case{"DECODE(9, 1, 'one', 2, 'two', 'many')", "text 'many'"},
    Case{"DECODE(2147483645, 2147483645, 'unlimited', 2147483645)", "text 'unlimited'"},
    Case{"DECODE(121, 2147483645, 'unlimited', 121)", "text '121'"},
    Case{"DECODE(-1, -1, 'UNLIMITED', -1)", "text 'UNLIMITED'"},
    Case{"DECODE(0.5, -1, 'UNLIMITED', 0.5)", "text '.5'"},
    Case{"DECODE(1, 1, 10, '20')", "int 10"},
    Case{"DECODE(2, 1, 10, '20')", "int 20"},
    Case{"DECODE(2, 1, 10, 'x')", "error ORA-01722: invalid number"},
    Case{"DECODE('1.0', 1, 'num')", "text 'num'"},
    Case{"DECODE('a', 1, 'num')", "error ORA-01722: invalid number"},
    Case{"DECODE(1, '1.0', 'txt', 'no')", "text 'no'"},
    Case{"DECODE('B', 'A', 1, 'B', 2)", "int 2"},
    Case{"DECODE(1, 1)", "error ORA-00938: not enough arguments for function"}));

class Like : public ValuesCase {};
TEST_P(Like, IsCaseSensitive) { EXPECT_EQ(db_.eval(GetParam().expr), GetParam().expected); }
INSTANTIATE_TEST_SUITE_P(Values, Like, ::testing::Values(
    Case{"ORA_LIKE('ABC', 'A%')", "int 1"},
    Case{"ORA_LIKE('abc', 'A%')", "int 0"},
    Case{"ORA_LIKE('PACKAGE BODY', '%BODY')", "int 1"},
    Case{"ORA_LIKE('BIN$Ab==$0', 'BIN$%==$%')", "int 1"},
    Case{"ORA_LIKE('BIN$Ab=$0', 'BIN$%==$%')", "int 0"},
    Case{"ORA_LIKE('ab', 'a_')", "int 1"},
    Case{"ORA_LIKE('abc', 'a_')", "int 0"},
    Case{"ORA_LIKE('가나', '_나')", "int 1"},
    Case{"ORA_LIKE('', '%')", "null"},
    Case{"ORA_LIKE('x', NULL)", "null"},
    Case{"ORA_LIKE('a_b', 'a\\_b', '\\')", "int 1"},
    Case{"ORA_LIKE('axb', 'a\\_b', '\\')", "int 0"},
    Case{"ORA_LIKE('a%', 'a\\%', '\\')", "int 1"},
    Case{"ORA_LIKE('ab', 'a\\b', '\\')", "error ORA-01424: missing or illegal character following the escape character"},
    Case{"ORA_LIKE('x', '%', 'ab')", "error ORA-01425: escape character must be character string of length 1"},
    Case{"ORA_LIKE(15, '1%')", "int 1"}));

}  // namespace
}  // namespace tarvik::server::values::test
