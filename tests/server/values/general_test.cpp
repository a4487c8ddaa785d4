// NULL rules, DECODE, comparisons, concatenation and LIKE.
#include "values_fixture.h"

namespace tarvik::server::values::test {
namespace {

// An empty string counts as NULL in these functions, so NVL('', 'x') gives 'x' and COALESCE goes
// past ''. Concatenation skips NULL parts and is NULL only when nothing is left. The first
// argument sets how GREATEST, LEAST and ORA_CMP compare: 10 against '9' is a comparison of numbers
// and gives 1, '10' against '9' is one of text and gives -1.
TEST_F(ValuesTable, NullRulesFollowOracle) {
  // NVL2 converts to the type of its second argument even when the third is chosen, hence text
  // '7'. The leading argument of ORA_CONCAT_NUM acts as bits, the lowest for the first part: 2
  // marks only the second part, 3 the first two. The mark is needed because a long number and a
  // RAW are both BLOBs.
  expectAll({
      {"NVL(NULL, 5)", "int 5"},
      {"NVL('', 'x')", "text 'x'"},
      {"NVL(3, 5)", "int 3"},
      {"NVL(NULL, NULL)", "null"},
      {"NVL(1)", "error ORA-00938: not enough arguments for function"},
      {"NVL(1, 2, 3)", "error ORA-00939: too many arguments for function"},
      {"NVL2(1, 'a', 'b')", "text 'a'"},
      {"NVL2(NULL, 'a', 7)", "text '7'"},
      {"COALESCE(NULL, '', 3, 4)", "int 3"},
      {"COALESCE(NULL, NULL)", "null"},
      {"ORA_CONCAT(NULL, NULL)", "null"},
      {"ORA_CONCAT('', '')", "null"},
      {"ORA_CONCAT('a', NULL)", "text 'a'"},
      {"ORA_CONCAT('_', NULL, 'x')", "text '_x'"},
      {"ORA_CONCAT(X'0AFF', 'h')", "text '0AFFh'"},
      // the parts marked as numbers read a number's bytes as the number, RAW as hex
      {"ORA_CONCAT_NUM(2, X'0AFF', TO_NUMBER('-12345678901234567890.5'), 7)", "text '0AFF-12345678901234567890.57'"},
      {"ORA_CONCAT_NUM(3, -0.5, NULL, 'x')", "text '-.5x'"},
      {"ORA_CONCAT_NUM(1, '')", "null"},
      {"GREATEST(1, '3', 2)", "int 3"},
      {"GREATEST('10', 9)", "text '9'"},
      {"LEAST('b', 'a', 'c')", "text 'a'"},
      {"LEAST(2, 'x')", "error ORA-01722: invalid number"},
      {"GREATEST(1, NULL)", "null"},
      {"ORA_CMP(10, '9')", "int 1"},
      {"ORA_CMP('10', '9')", "int -1"},
      {"ORA_CMP(1, NULL)", "null"}});
}

// Unlike a comparison with =, DECODE lets NULL match NULL. Without a match and without a default
// the result is NULL.
TEST_F(ValuesTable, DecodeMatchesAndConverts) {
  // The first search value sets the comparison: '1.0' matches the number 1, but 1 doesn't match
  // the text '1.0', being compared as '1'. The first result sets the type of the answer even when
  // another is chosen, so the default '20' comes back as int 20 and 'x' is ORA-01722.
  expectAll({
      {"DECODE(NULL, NULL, 'a', 'b')", "text 'a'"},
      {"DECODE(1, NULL, 0, 1)", "int 1"},
      {"DECODE('x', NULL, 'n')", "null"},
      {"DECODE(2, 1, 'one')", "null"},
      {"DECODE(2, 1, 'one', 2, 'two', 'many')", "text 'two'"},
      {"DECODE(9, 1, 'one', 2, 'two', 'many')", "text 'many'"},
      {"DECODE(2147483645, 2147483645, 'unlimited', 2147483645)", "text 'unlimited'"},
      {"DECODE(121, 2147483645, 'unlimited', 121)", "text '121'"},
      {"DECODE(-1, -1, 'UNLIMITED', -1)", "text 'UNLIMITED'"},
      {"DECODE(0.5, -1, 'UNLIMITED', 0.5)", "text '.5'"},
      {"DECODE(1, 1, 10, '20')", "int 10"},
      {"DECODE(2, 1, 10, '20')", "int 20"},
      {"DECODE(2, 1, 10, 'x')", "error ORA-01722: invalid number"},
      {"DECODE('1.0', 1, 'num')", "text 'num'"},
      {"DECODE('a', 1, 'num')", "error ORA-01722: invalid number"},
      {"DECODE(1, '1.0', 'txt', 'no')", "text 'no'"},
      {"DECODE('B', 'A', 1, 'B', 2)", "int 2"},
      {"DECODE(1, 1)", "error ORA-00938: not enough arguments for function"}});
}

// '%X_c' on 'aXbXbc' has to go back: after the first X comes b, then X instead of c, so the match
// must start again at the second X. An underscore takes one character, not one byte, as '가나'
// shows.
TEST_F(ValuesTable, LikeIsCaseSensitive) {
  // In C++ '\\' is a single backslash in the SQL. The last row changes the pattern from row to
  // row, so a pattern prepared for one row must not answer for the next.
  expectAll({
      {"ORA_LIKE('ABC', 'A%')", "int 1"},
      {"ORA_LIKE('abc', 'A%')", "int 0"},
      {"ORA_LIKE('PACKAGE BODY', '%BODY')", "int 1"},
      {"ORA_LIKE('BIN$Ab==$0', 'BIN$%==$%')", "int 1"},
      {"ORA_LIKE('BIN$Ab=$0', 'BIN$%==$%')", "int 0"},
      {"ORA_LIKE('ab', 'a_')", "int 1"},
      {"ORA_LIKE('abc', 'a_')", "int 0"},
      {"ORA_LIKE('가나', '_나')", "int 1"},
      {"ORA_LIKE('', '%')", "null"},
      {"ORA_LIKE('x', NULL)", "null"},
      {"ORA_LIKE('a_b', 'a\\_b', '\\')", "int 1"},
      {"ORA_LIKE('axb', 'a\\_b', '\\')", "int 0"},
      {"ORA_LIKE('a%', 'a\\%', '\\')", "int 1"},
      {"ORA_LIKE('ab', 'a\\b', '\\')", "error ORA-01424: missing or illegal character following the escape character"},
      {"ORA_LIKE('x', '%', 'ab')", "error ORA-01425: escape character must be character string of length 1"},
      {"ORA_LIKE(15, '1%')", "int 1"},
      {"ORA_LIKE('aXbXbc', '%X_c')", "int 1"},
      {"ORA_LIKE('aXbXc', '%X_c')", "int 0"},
      {"ORA_LIKE('abcabd', '%abd')", "int 1"},
      {"ORA_LIKE('mississippi', '%iss%ppi')", "int 1"},
      {"ORA_LIKE('mississippi', '%iss%ppa')", "int 0"},
      {"ORA_LIKE('ab', '%%b')", "int 1"},
      {"ORA_LIKE('abc', 'a%d')", "int 0"},
      {"ORA_LIKE('가나다', '%나_')", "int 1"},
      {"(SELECT group_concat(ORA_LIKE(column1, column2)) FROM (VALUES ('ab', 'a%'), ('ab', 'b%'), ('ab', 'a%')))",
       "text '1,0,1'"}});
}

// LIKE over UPPER in one call answers as ORA_LIKE(UPPER(s), ...) does, row
// after row through the one buffer it folds into.
TEST_F(ValuesTable, LikeUpperFoldsTheTextOnly) {
  // 'ab' follows the longer 'abcdef', so bytes left in the buffer from the earlier row must not
  // count as text. The escape is checked before the NULL text, hence the error for 'ab' as escape.
  expectAll({
      {"ORA_LIKE_UPPER('  v := v + 1; -- needle 100', '%NEEDLE%')", "int 1"},
      {"ORA_LIKE_UPPER('NEEDLE', '%needle%')", "int 0"},
      {"ORA_LIKE_UPPER('éa ж', 'ÉA Ж')", "int 1"},
      {"ORA_LIKE_UPPER('가나다', '%나_')", "int 1"},
      {"ORA_LIKE_UPPER('', '%')", "null"},
      {"ORA_LIKE_UPPER('x', NULL)", "null"},
      {"ORA_LIKE_UPPER(NULL, '%', 'ab')", "error ORA-01425: escape character must be character string of length 1"},
      {"ORA_LIKE_UPPER('a_b', 'A\\_B', '\\')", "int 1"},
      {"ORA_LIKE_UPPER(15, '1%')", "int 1"},
      {"(SELECT group_concat(ORA_LIKE_UPPER(column1, column2)) FROM (VALUES ('abcdef', 'ABCDEF'), ('ab', 'AB'), "
       "('abc', 'AB'), ('é', 'É')))",
       "text '1,1,0,1'"}});
}

}  // namespace
}  // namespace tarvik::server::values::test
