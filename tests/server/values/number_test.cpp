// Arithmetic, number text forms and numeric functions.
#include "values_fixture.h"

namespace tarvik::server::values::test {
namespace {

// Sums and products are worked out in decimal, so 0.1 + 0.2 equals 0.3 exactly. A quotient is cut
// to 40 digits, which is why 1/3 * 3 gives forty nines and not 1.
TEST_F(ValuesTable, ArithmeticGivesOracleResult) {
  // A whole result comes back as an integer even from fractions: 1.5 * 2 is int 3. Results past
  // int64 are kept, as with 9223372036854775807 + 1, and ORA-01426 comes only when the number
  // range itself is left, as with 1e200. Text may have blanks around a number but not inside it,
  // and a RAW is not taken as a number.
  expectAll({
      {"ORA_DIV(7, 2)", "real 3.5"},
      {"ORA_DIV(6, 2)", "int 3"},
      {"ORA_DIV(-7, 2)", "real -3.5"},
      {"ORA_DIV(1, 0)", "error ORA-01476: divisor is equal to zero"},
      {"ORA_DIV(1.5, 0.0)", "error ORA-01476: divisor is equal to zero"},
      {"ORA_DIV(1572864, 1048576)", "real 1.5"},
      {"ORA_NUM_TO_CHAR(ORA_MUL(ORA_DIV(1, 3), 3))", "text '.9999999999999999999999999999999999999999'"},
      {"ORA_ADD(0.1, 0.2)", "real 0.3"},
      {"ORA_ADD(0.1, 0.2) = 0.3", "int 1"},
      {"ORA_MUL(1.5, 2)", "int 3"},
      {"ORA_SUB(5, 7)", "int -2"},
      {"ORA_NEG(5)", "int -5"},
      {"ORA_NUM_TO_CHAR(ORA_ADD(9223372036854775807, 1))", "text '9223372036854775808'"},
      {"ORA_NUM_TO_CHAR(ORA_MUL(4294967296, 4294967296))", "text '18446744073709551616'"},
      {"ORA_ADD('1', 2)", "int 3"},
      {"ORA_ADD(' 12 ', '1e3')", "int 1012"},
      {"ORA_ADD('-.5', 1)", "real 0.5"},
      {"ORA_ADD('x', 1)", "error ORA-01722: invalid number"},
      {"ORA_ADD('1 2', 1)", "error ORA-01722: invalid number"},
      {"ORA_ADD('', 1)", "null"},
      {"ORA_SUB(NULL, 1)", "null"},
      {"ORA_MUL(1e100, 1e100)", "error ORA-01426: numeric overflow"},
      {"ORA_DIV(X'01', 1)", "error ORA-01722: invalid number"},
      {"ORA_DIV(1)", "error ORA-00938: not enough arguments for function"}});
}

// The text has no zero before the point and no trailing decimals, and negative zero loses its
// sign. Text that is no number passes through unchanged.
TEST_F(ValuesTable, NumberTextPrintsTm9) {
  // Up to 40 digits are written in full: 1e39 needs exactly 40, while 1e40 would need 41 and turns
  // to the exponent form. A double is first brought to 15 digits, so 43460.76470588235 ends in
  // 823, not 824.
  expectAll({
      {"ORA_NUM_TO_CHAR(10)", "text '10'"},
      {"ORA_NUM_TO_CHAR(0)", "text '0'"},
      {"ORA_NUM_TO_CHAR(-7)", "text '-7'"},
      {"ORA_NUM_TO_CHAR(-9223372036854775807 - 1)", "text '-9223372036854775808'"},
      {"ORA_NUM_TO_CHAR(0.5)", "text '.5'"},
      {"ORA_NUM_TO_CHAR(-0.5)", "text '-.5'"},
      {"ORA_NUM_TO_CHAR(1.5)", "text '1.5'"},
      {"ORA_NUM_TO_CHAR(64.0)", "text '64'"},
      {"ORA_NUM_TO_CHAR(0)", "text '0'"},
      {"ORA_NUM_TO_CHAR(-0.0)", "text '0'"},
      {"ORA_NUM_TO_CHAR(0.00001)", "text '.00001'"},
      // a double's 15 digits rounded from its exact value, just below a tie
      {"ORA_NUM_TO_CHAR(43460.76470588235)", "text '43460.7647058823'"},
      {"ORA_NUM_TO_CHAR(64298.857142857145)", "text '64298.8571428571'"},
      {"ORA_NUM_TO_CHAR(8771.894736842105)", "text '8771.8947368421'"},
      {"ORA_NUM_TO_CHAR(ORA_DIV(1, 3))", "text '.3333333333333333333333333333333333333333'"},
      {"ORA_NUM_TO_CHAR(ORA_DIV(10, 3))", "text '3.33333333333333333333333333333333333333'"},
      {"ORA_NUM_TO_CHAR(ORA_DIV(2, 3))", "text '.6666666666666666666666666666666666666667'"},
      {"ORA_NUM_TO_CHAR(123456789012345678)", "text '123456789012345678'"},
      {"ORA_NUM_TO_CHAR(1e20)", "text '100000000000000000000'"},
      {"ORA_NUM_TO_CHAR(1e39)", "text '1000000000000000000000000000000000000000'"},
      {"ORA_NUM_TO_CHAR(1e40)", "text '1.0000000000000000000000000000000000E+40'"},
      {"ORA_NUM_TO_CHAR(-1.5e-50)", "text '-1.5000000000000000000000000000000000E-50'"},
      {"ORA_NUM_TO_CHAR('abc')", "text 'abc'"},
      {"ORA_NUM_TO_CHAR(NULL)", "null"},
      {"ORA_CONCAT(1.5, 'M')", "text '1.5M'"},
      {"ORA_CONCAT(-0.25, NULL)", "text '-.25'"}});
}

// Sizes as the storage windows show them: bytes divided down, rounded to
// two places, glued to the unit.
TEST_F(ValuesTable, SizeUnitsComeOutAsOracleShowsThem) {
  // 1572864 / 1048576 is 1.5 and keeps its fraction, while 65536 / 1024 is a whole 64 and must not
  // become '64.0K'. In the last row, integer division would make 250 / 1000 zero and the
  // percentage with it. Joining a number with NULL turns it into text.
  expectAll({
      {"ORA_CONCAT(ORA_DIV(65536, 1024), 'K')", "text '64K'"},
      {"ORA_CONCAT(ORA_DIV(1048576, 1048576), 'M')", "text '1M'"},
      {"ORA_CONCAT(ORA_DIV(3145728, 1048576), 'M')", "text '3M'"},
      {"ORA_CONCAT(ORA_DIV(1572864, 1024), 'K')", "text '1536K'"},
      {"ORA_CONCAT(ROUND_NUM(ORA_DIV(1572864, 1048576), 2), 'M')", "text '1.5M'"},
      {"ORA_CONCAT(ROUND_NUM(ORA_DIV(1536, 1024), 2), 'K')", "text '1.5K'"},
      {"ORA_CONCAT(ORA_DIV(8192, 1024), 'K')", "text '8K'"},
      {"ORA_CONCAT(1536, NULL)", "text '1536'"},
      {"ORA_MUL(ORA_DIV(250, 1000), 100)", "int 25"}});
}

// A mask keeps one column for the sign, so positive numbers start with a blank unless FM, S, MI or
// PR changes that. A 9 leaves a leading zero out and a 0 forces it: zero is '.00' under 99.99 and
// '0.00' under 90.99, apart from the blanks.
TEST_F(ValuesTable, NumberMaskFormatsLikeToChar) {
  // Rounding comes before the check for room: 999.96 under 999.9 becomes 1000.0, which doesn't
  // fit, and six # fill the mask's five places and the sign column. The exponent form carries
  // likewise, so 99999 gives 1.00E+05. FM drops trailing zeros only after the last 0 of the mask,
  // so 123 under FM999.009 is '123.00', while 1 under FM999.99 keeps its bare point. The case of
  // the X decides the case of the hex digits.
  expectAll({
      {"ORA_NUM_TO_CHAR(1234.5, '9,999.99')", "text ' 1,234.50'"},
      {"ORA_NUM_TO_CHAR(1234.5, '9G999D99')", "text ' 1,234.50'"},
      {"ORA_NUM_TO_CHAR(12, '9,999')", "text '    12'"},
      {"ORA_NUM_TO_CHAR(0, '99.99')", "text '   .00'"},
      {"ORA_NUM_TO_CHAR(0, '90.99')", "text '  0.00'"},
      {"ORA_NUM_TO_CHAR(0, '9999')", "text '    0'"},
      {"ORA_NUM_TO_CHAR(-0.2, '99.99')", "text '  -.20'"},
      {"ORA_NUM_TO_CHAR(0.75, 'FM990.99')", "text '0.75'"},
      {"ORA_NUM_TO_CHAR(123.456, 'FM999.009')", "text '123.456'"},
      {"ORA_NUM_TO_CHAR(123, 'FM999.009')", "text '123.00'"},
      {"ORA_NUM_TO_CHAR(1, 'FM999.99')", "text '1.'"},
      {"ORA_NUM_TO_CHAR(5, '0999')", "text ' 0005'"},
      {"ORA_NUM_TO_CHAR(12345, '99')", "text '###'"},
      {"ORA_NUM_TO_CHAR(999.96, '999.9')", "text '######'"},
      {"ORA_NUM_TO_CHAR(-123.45, '9999.99MI')", "text ' 123.45-'"},
      {"ORA_NUM_TO_CHAR(-123.45, '9999.99PR')", "text ' <123.45>'"},
      {"ORA_NUM_TO_CHAR(123.45, 'S9999.99')", "text ' +123.45'"},
      {"ORA_NUM_TO_CHAR(1234567890, '9999999999S')", "text '1234567890+'"},
      {"ORA_NUM_TO_CHAR(-5, '$999')", "text '  -$5'"},
      {"ORA_NUM_TO_CHAR(123.456, '9.9EEEE')", "text ' 1.2E+02'"},
      {"ORA_NUM_TO_CHAR(99999, 'FM9.99EEEE')", "text '1.00E+05'"},
      {"ORA_NUM_TO_CHAR(255, 'XX')", "text ' FF'"},
      {"ORA_NUM_TO_CHAR(255, 'FM0xxx')", "text '00ff'"},
      {"ORA_NUM_TO_CHAR(0, 'B999')", "text '    '"},
      {"ORA_NUM_TO_CHAR(1.5, 'TM9')", "text '1.5'"},
      {"ORA_NUM_TO_CHAR(1, '9Q9')", "error ORA-01481: invalid number format model"}});
}

// Halves round away from zero in decimal: 2.675 gives 2.68 although the double nearest to it lies
// slightly below. Negative places round left of the point, so 1250 to -2 is 1300. TRUNC_NUM goes
// towards zero.
TEST_F(ValuesTable, NumericFunctionsGiveOracleResult) {
  // MOD takes the sign of its first argument and returns that argument for divisor 0, where
  // REMAINDER raises ORA-01476. REMAINDER subtracts the nearest multiple, and a tie goes to the
  // even quotient: 10 / 4 = 2.5 uses 2 and leaves 2, 14 / 4 = 3.5 uses 4 and leaves -2. The rows
  // with the lowest int64 are there because dividing it by -1 doesn't fit in int64, and in C++
  // both / and % are then undefined.
  expectAll({
      {"ROUND_NUM(2.675, 2)", "real 2.68"},
      {"ROUND_NUM(-2.5)", "int -3"},
      {"ROUND_NUM(2.4)", "int 2"},
      {"ROUND_NUM(1234, -2)", "int 1200"},
      {"ROUND_NUM(1250, -2)", "int 1300"},
      {"ROUND_NUM(0.04, 1)", "int 0"},
      {"ROUND_NUM(9.99, 1)", "int 10"},
      {"ROUND_NUM(1.5, NULL)", "null"},
      // no more decimals than kept: the value as it is
      {"ROUND_NUM(2.5, 2)", "real 2.5"},
      {"ROUND_NUM(ORA_DIV(5, 2), 1)", "real 2.5"},
      {"ROUND_NUM(2.25, 1)", "real 2.3"},
      {"ROUND_NUM(-1.25, 2)", "real -1.25"},
      {"ROUND_NUM(7, 0)", "int 7"},
      {"ROUND_NUM(ORA_MUL(2.5, 4), 1)", "int 10"},
      {"TRUNC_NUM(-1.25, 5)", "real -1.25"},
      {"TRUNC_NUM(-2.7)", "int -2"},
      {"TRUNC_NUM(1.999, 2)", "real 1.99"},
      {"TRUNC_NUM(1299, -2)", "int 1200"},
      {"MOD(-7, 3)", "int -1"},
      {"MOD(7, 0)", "int 7"},
      {"MOD(7.5, 2)", "real 1.5"},
      {"POWER(2, 10)", "int 1024"},
      {"POWER(2, -1)", "real 0.5"},
      {"POWER(-2, 0.5)", "error ORA-01428: argument '-2' is out of range"},
      {"SQRT(16)", "int 4"},
      {"SQRT(-1)", "error ORA-01428: argument '-1' is out of range"},
      {"REMAINDER(11, 4)", "int -1"},
      {"REMAINDER(10, 4)", "int 2"},
      {"REMAINDER(14, 4)", "int -2"},
      {"REMAINDER(-11, 4)", "int 1"},
      {"REMAINDER(5.5, 2)", "real -0.5"},
      {"REMAINDER(1, 0)", "error ORA-01476: divisor is equal to zero"},
      {"REMAINDER(-9223372036854775807, -9223372036854775808)", "int 1"},
      {"MOD(-9223372036854775808, -1)", "int 0"},
      {"ORA_NUM_TO_CHAR(ORA_DIV(-9223372036854775808, -1))", "text '9223372036854775808'"},
      {"EXP(0)", "int 1"},
      {"LN(1)", "int 0"},
      {"LN(0)", "error ORA-01428: argument '0' is out of range"},
      {"LOG(10, 1000)", "int 3"},
      {"LOG(1, 5)", "error ORA-01428: argument '1' is out of range"},
      {"SIGN(-3.5)", "int -1"},
      {"ABS(-2.5)", "real 2.5"},
      {"CEIL(1.2)", "int 2"},
      {"FLOOR(-1.2)", "int -2"},
      {"TO_NUMBER(NULL)", "null"},
      {"TO_NUMBER('12.50')", "real 12.5"},
      {"TO_NUMBER('1.0')", "int 1"},
      {"TO_NUMBER('abc')", "error ORA-01722: invalid number"},
      {"TO_NUMBER('1,234.5', '9,999.9')", "real 1234.5"},
      {"TO_NUMBER('123-', '999MI')", "int -123"},
      {"TO_NUMBER('ff', 'XX')", "int 255"},
      {"ORA_TEXT_TO_NUM('  -7 ')", "int -7"}});
}

// One stored form per value (INTEGER, REAL of up to 15 digits, else the
// BLOB), so that SQLite's = holds between equal numbers; the keys sort as
// the numbers do across all three forms.
TEST_F(ValuesTable, NumbersKeepOneStoredFormAndTheirKeysSortAsNumbers) {
  // 1234567890.123456 has 16 digits, one too many for REAL, so it is a BLOB. Plain SQLite order
  // would put that form after all other numbers, even a negative one such as -1/3, so sorting
  // needs ORA_NUM_KEY. The range ends are tested too: 1e126 overflows, 1e-130 is kept, and 1e-131
  // becomes 0.
  expectAll({
      {"ORA_NUM('1.50')", "real 1.5"},
      {"ORA_NUM('123456789012345')", "int 123456789012345"},
      {"ORA_NUM('1e20')", "real 1e+20"},
      {"typeof(ORA_NUM('1234567890.123456'))", "text 'blob'"},
      {"ORA_NUM_TO_CHAR(ORA_NUM('1234567890.123456'))", "text '1234567890.123456'"},
      {"ORA_MUL(ORA_DIV(1, 3), 3) = ORA_NUM('.9999999999999999999999999999999999999999')", "int 1"},
      {"ORA_ADD(ORA_DIV(1, 3), ORA_DIV(2, 3)) = 1", "int 1"},
      {"ORA_NUM('9.99e125') > 0", "int 1"},
      {"ORA_NUM('1e126')", "error ORA-01426: numeric overflow"},
      {"ORA_NUM('" + std::string(1000, '9') + "')", "error ORA-01426: numeric overflow"},
      {"ORA_NUM('1e-131')", "int 0"},
      {"ORA_NUM_TO_CHAR(ORA_NUM('1e-130'))", "text '1.000000000000000000000000000000000E-130'"},
      {"(SELECT group_concat(ORA_NUM_TO_CHAR(v), ' ') FROM (SELECT v FROM (SELECT -1e100 AS v UNION ALL "
       "SELECT -2 UNION ALL SELECT ORA_NUM('-1.5') UNION ALL SELECT ORA_DIV(-1, 3) UNION ALL SELECT 0 UNION ALL "
       "SELECT ORA_DIV(1, 3) UNION ALL SELECT 0.5 UNION ALL SELECT ORA_NUM('123456789012345678901') UNION ALL "
       "SELECT 1e100) ORDER BY ORA_NUM_KEY(v) DESC))",
       "text '1.000000000000000000000000000000000E+100 123456789012345678901 .5 "
       ".3333333333333333333333333333333333333333 0 -.3333333333333333333333333333333333333333 -1.5 -2 "
       "-1.000000000000000000000000000000000E+100'"},
  });
}

// Ten rows of 0.1, ten of 7, and rows that overflow int64 when added.
TEST_F(ValuesTable, SumAndAverageAddLikeOracle) {
  // The columns have no declared type, so SQLite stores the values as given and '2.5' stays text
  // until the sum converts it. The added row of NULLs makes eleven rows, of which ten count.
  sqlite3_exec(db_.db(),
               "CREATE TABLE t(tenth, seven, big, txt);"
               "WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < 10)"
               " INSERT INTO t SELECT 0.1, 7, 9223372036854775807, '2.5' FROM c;"
               "INSERT INTO t VALUES (NULL, NULL, NULL, NULL);",
               nullptr, nullptr, nullptr);
  // Ten times 0.1 must be exactly 1, where adding doubles falls just short. The average divides by
  // the values that aren't NULL: 70 / 10 = 7, not 70 / 11. The sum over big leaves int64 but still
  // has all its digits. With no rows, or only NULLs, the result is NULL and not 0.
  expectAll({
      {"(SELECT ORA_SUM(tenth) FROM t)", "int 1"},
      {"(SELECT ORA_SUM(tenth) = 1 FROM t)", "int 1"},
      {"(SELECT ORA_SUM(seven) FROM t)", "int 70"},
      {"(SELECT ORA_AVG(seven) FROM t)", "int 7"},
      {"(SELECT ORA_AVG(tenth) FROM t)", "real 0.1"},
      {"(SELECT ORA_NUM_TO_CHAR(ORA_SUM(big)) FROM t)", "text '92233720368547758070'"},
      {"(SELECT ORA_SUM(txt) FROM t)", "int 25"},
      {"(SELECT ORA_SUM(seven) FROM t WHERE 0)", "null"},
      {"(SELECT ORA_AVG(seven) FROM t WHERE seven IS NULL)", "null"},
      {"(SELECT ORA_SUM(x) FROM (SELECT 'x' AS x))", "error ORA-01722: invalid number"},
  });
}

// The same text forms reached from C++, without a database. The argument may be a double, an
// int64_t, an int or a string.
TEST(NumberHelpers, TextFormsForTheClient) {
  EXPECT_EQ(tarvik::server::numberToOracleText(0.5), ".5");
  EXPECT_EQ(tarvik::server::numberToOracleText(int64_t{-12}), "-12");
  EXPECT_EQ(tarvik::server::numberToOracleText(8), "8");
  // A string is read as a number and written anew, so the trailing .0 goes.
  EXPECT_EQ(tarvik::server::numberToOracleText(std::string("64.0")), "64");
  // Text that is no number gives an empty optional here, whereas ORA_NUM_TO_CHAR hands such text
  // back.
  EXPECT_EQ(tarvik::server::numberToOracleText(std::string("x")), std::nullopt);
  // The decimal form keeps the zero before the point, which the Oracle form leaves out.
  EXPECT_EQ(tarvik::server::numberToDecimalText(-0.5), "-0.5");
  // A large double is written with all its digits instead of an exponent.
  EXPECT_EQ(tarvik::server::numberToDecimalText(1e20), "100000000000000000000");
}

}  // namespace
}  // namespace tarvik::server::values::test
