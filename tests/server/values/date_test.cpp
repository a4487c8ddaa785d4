// Date masks both ways, date arithmetic and the session's NLS_DATE_FORMAT.
#include <thread>

#include "server/session/current.h"
#include "values_fixture.h"

namespace tarvik::server::values::test {
namespace {

// 2026-01-02 was a Friday.
TEST_F(ValuesTable, DateToCharFormatsByMask) {
  // A name or roman month is padded to its longest form, so 'Month|' gives 'January  |' and 'RM'
  // gives four places. FM drops that padding and leading zeros too, as in '2.1.2026'. SSSSS counts
  // seconds since midnight: 3 * 3600 + 4 * 60 + 5 = 11045. WW and W count sevens from the first
  // day of the year or month: 17 May is day 137, so week 20 and week 3. IW goes by ISO weeks,
  // which puts 3 January 2021 in week 53 of 2020. FF needs a timestamp and TZH a value with an
  // offset, else ORA-01821. A number as first argument takes a number mask.
  expectAll({
      {"ORA_DATE_TO_CHAR('2026-01-02 03:04:05', 'yyyy-mm-dd hh24:mi:ss')", "text '2026-01-02 03:04:05'"},
      {"ORA_DATE_TO_CHAR('2026-01-02 03:04:05', 'DD-MON-RR')", "text '02-JAN-26'"},
      {"ORA_DATE_TO_CHAR('2026-01-02 03:04:05')", "text '02-JAN-26'"},
      {"ORA_DATE_TO_CHAR('2026-01-02 00:00:00', 'Mon mon MON')", "text 'Jan jan JAN'"},
      {"ORA_DATE_TO_CHAR('2026-01-02 00:00:00', 'Month|')", "text 'January  |'"},
      {"ORA_DATE_TO_CHAR('2026-01-02 00:00:00', 'FMMonth|')", "text 'January|'"},
      {"ORA_DATE_TO_CHAR('2026-01-02 00:00:00', 'DAY|Dy|dy|D')", "text 'FRIDAY   |Fri|fri|6'"},
      {"ORA_DATE_TO_CHAR('2026-01-02 00:00:00', 'FMDD.MM.YYYY')", "text '2.1.2026'"},
      {"ORA_DATE_TO_CHAR('2026-01-02 15:04:05', 'HH:MI AM')", "text '03:04 PM'"},
      {"ORA_DATE_TO_CHAR('2026-01-02 00:04:05', 'hh12 am a.m.')", "text '12 am a.m.'"},
      {"ORA_DATE_TO_CHAR('2026-01-02 03:04:05', 'SSSSS DDD')", "text '11045 002'"},
      {"ORA_DATE_TO_CHAR('2000-01-01 00:00:00', 'J')", "text '2451545'"},
      {"ORA_DATE_TO_CHAR('2026-05-17 00:00:00', 'Q WW W IW')", "text '2 20 3 20'"},
      {"ORA_DATE_TO_CHAR('2021-01-03 00:00:00', 'IYYY-IW')", "text '2020-53'"},
      {"ORA_DATE_TO_CHAR('2026-01-02 00:00:00', 'CC YYY YY Y RRRR')", "text '21 026 26 6 2026'"},
      {"ORA_DATE_TO_CHAR('2026-04-02 00:00:00', 'RM|rm')", "text 'IV  |iv  '"},
      {"ORA_DATE_TO_CHAR('2026-01-02 00:00:00', 'YYYY\"년 \"MM\"월\"')", "text '2026년 01월'"},
      {"ORA_DATE_TO_CHAR('0044-03-15 00:00:00', 'YYYY AD')", "text '0044 AD'"},
      {"ORA_DATE_TO_CHAR('2026-01-02 00:00:00', 'HH24:MI:SS.FF')", "error ORA-01821: date format not recognized"},
      {"ORA_DATE_TO_CHAR('2026-01-02 00:00:00', 'ABC')", "error ORA-01821: date format not recognized"},
      {"ORA_DATE_TO_CHAR('2026-01-02 00:00:00', '')", "null"},
      {"ORA_DATE_TO_CHAR(NULL, 'YYYY')", "null"},
      {"ORA_DATE_TO_CHAR(1234.5, '9,999.9')", "text ' 1,234.5'"},
      {"ORA_TS_TO_CHAR('2026-01-02 03:04:05.123456', 'HH24:MI:SS.FF3|FF|FF9')", "text '03:04:05.123|123456|123456000'"},
      {"ORA_TS_TO_CHAR('2026-01-02 03:04:05.123456')", "text '02-JAN-26 03.04.05.123456 AM'"},
      {"ORA_TS_TO_CHAR('2026-01-02 03:04:05.000000 +09:00', 'yyyy-mm-dd hh24:mi:ss.ff tzh:tzm|TZR')",
           "text '2026-01-02 03:04:05.000000 +09:00|+09:00'"},
      {"ORA_TS_TO_CHAR('2026-01-02 03:04:05.000000 -05:30', 'TZH TZM')", "text '-05 30'"},
      {"ORA_TS_TO_CHAR('2026-01-02 03:04:05.000000', 'TZH')", "error ORA-01821: date format not recognized"},
      {"ORA_TS_TO_CHAR('2026-01-02 03:04:05', 'SS.FF2')", "text '05.00'"}});
}

// Two-digit years hang on the mask: RR reads 75 as 1975 and 49 as 2049, while YY stays in the
// current century and makes 75 into 2075. Four digits under RR are taken as written. A mask
// without year and month fills them from today, which is why the row for '15' compares with the
// local clock instead of a fixed text.
TEST_F(ValuesTable, ToDateParsesLikeOracle) {
  // Without FX, punctuation need not match the mask, numbers may be short, and a month may be a
  // name where MM stands or a number where MON stands. Time parts missing at the end become zero,
  // but a missing day is ORA-01840. The code tells which check failed: 29 February 2026 is
  // ORA-01839, since 29 is a possible day, while 32 January is ORA-01847. Text left over is
  // ORA-01830. With FX, both a slash for a dash and a one-digit month are errors. Only the
  // TIMESTAMP forms take FF, and only the TZ one takes an offset.
  expectAll({
      {"ORA_TO_DATE('2026-01-02 03:04:05', 'yyyy-mm-dd hh24:mi:ss')", "text '2026-01-02 03:04:05'"},
      {"ORA_TO_DATE('02-JAN-26')", "text '2026-01-02 00:00:00'"},
      {"ORA_TO_DATE('02-jan-75', 'DD-MON-RR')", "text '1975-01-02 00:00:00'"},
      {"ORA_TO_DATE('02-JAN-49', 'DD-MON-RR')", "text '2049-01-02 00:00:00'"},
      {"ORA_TO_DATE('02-JAN-75', 'DD-MON-YY')", "text '2075-01-02 00:00:00'"},
      {"ORA_TO_DATE('02-JAN-1975', 'DD-MON-RR')", "text '1975-01-02 00:00:00'"},
      {"ORA_TO_DATE('02-JAN-75', 'DD-MON-RRRR')", "text '1975-01-02 00:00:00'"},
      {"ORA_TO_DATE('02-January-2026', 'DD-MON-YYYY')", "text '2026-01-02 00:00:00'"},
      {"ORA_TO_DATE('02 jan 2026', 'DD-MONTH-YYYY')", "text '2026-01-02 00:00:00'"},
      {"ORA_TO_DATE('02/01/2026', 'DD-MON-YYYY')", "text '2026-01-02 00:00:00'"},
      {"ORA_TO_DATE('20260102', 'YYYYMMDD')", "text '2026-01-02 00:00:00'"},
      {"ORA_TO_DATE(20260102, 'YYYYMMDD')", "text '2026-01-02 00:00:00'"},
      {"ORA_TO_DATE('02-Jan-2026', 'DD-MM-YYYY')", "text '2026-01-02 00:00:00'"},
      {"ORA_TO_DATE('02 1 2026', 'DD MM YYYY')", "text '2026-01-02 00:00:00'"},
      {"ORA_TO_DATE('2026-1-2', 'YYYY-MM-DD')", "text '2026-01-02 00:00:00'"},
      {"ORA_TO_DATE('2026.01.02 03:04', 'YYYY-MM-DD HH24:MI:SS')", "text '2026-01-02 03:04:00'"},
      {"ORA_TO_DATE('x2026', '\"x\"YYYY-MM-DD')", "error ORA-01840: input value not long enough for date format"},
      {"ORA_TO_DATE('2026 366', 'YYYY DDD')", "error ORA-01848: day of year must be between 1 and 365 (366 for leap year)"},
      {"ORA_TO_DATE('2024 366', 'YYYY DDD')", "text '2024-12-31 00:00:00'"},
      {"ORA_TO_DATE('2451545', 'J')", "text '2000-01-01 00:00:00'"},
      {"ORA_TO_DATE('2026-01-02 11045', 'YYYY-MM-DD SSSSS')", "text '2026-01-02 03:04:05'"},
      {"ORA_TO_DATE('2026-01-02 03:04 pm', 'YYYY-MM-DD HH:MI AM')", "text '2026-01-02 15:04:00'"},
      {"ORA_TO_DATE('2026-01-02 12:04 AM', 'YYYY-MM-DD HH12:MI A.M.')", "text '2026-01-02 00:04:00'"},
      {"ORA_TO_DATE('Fri 2026-01-02', 'DY YYYY-MM-DD')", "text '2026-01-02 00:00:00'"},
      {"ORA_TO_DATE('2026-01', 'YYYY-MM-DD')", "error ORA-01840: input value not long enough for date format"},
      {"ORA_TO_DATE('2026-13-01', 'YYYY-MM-DD')", "error ORA-01843: not a valid month"},
      {"ORA_TO_DATE('2026-FOO-01', 'YYYY-MON-DD')", "error ORA-01843: not a valid month"},
      {"ORA_TO_DATE('2026-02-29', 'YYYY-MM-DD')", "error ORA-01839: date not valid for month specified"},
      {"ORA_TO_DATE('2026-01-32', 'YYYY-MM-DD')", "error ORA-01847: day of month must be between 1 and last day of month"},
      {"ORA_TO_DATE('2026-01-02 24:00', 'YYYY-MM-DD HH24:MI')", "error ORA-01850: hour must be between 0 and 23"},
      {"ORA_TO_DATE('2026-01-02 13:00', 'YYYY-MM-DD HH:MI')", "error ORA-01849: hour must be between 1 and 12"},
      {"ORA_TO_DATE('2026-01-02 10:60', 'YYYY-MM-DD HH24:MI')", "error ORA-01851: minutes must be between 0 and 59"},
      {"ORA_TO_DATE('2026-01-02 10:00:60', 'YYYY-MM-DD HH24:MI:SS')", "error ORA-01852: seconds must be between 0 and 59"},
      {"ORA_TO_DATE('2026-01-xx', 'YYYY-MM-DD')", "error ORA-01858: a non-numeric character was found where a numeric was expected"},
      {"ORA_TO_DATE('2026-01-02 extra', 'YYYY-MM-DD')", "error ORA-01830: date format picture ends before converting entire input string"},
      {"ORA_TO_DATE('y2026', '\"x\"YYYY')", "error ORA-01861: literal does not match format string"},
      {"ORA_TO_DATE('0000-01-01', 'YYYY-MM-DD')", "error ORA-01841: (full) year must be between -4713 and +9999, and not be 0"},
      {"ORA_TO_DATE('2026-01-02 2026', 'YYYY-MM-DD YYYY')", "error ORA-01810: format code appears twice"},
      {"ORA_TO_DATE('1 2026', 'Q YYYY')", "error ORA-01820: format code cannot appear in date input format"},
      {"ORA_TO_DATE('2026-01-02 1', 'YYYY-MM-DD FF')", "error ORA-01821: date format not recognized"},
      {"ORA_TO_DATE('2026/01/02', 'FXYYYY-MM-DD')", "error ORA-01861: literal does not match format string"},
      {"ORA_TO_DATE('2026-1-02', 'FXYYYY-MM-DD')", "error ORA-01862: the numeric value does not match the length of the format item"},
      {"ORA_TO_DATE('', 'YYYY')", "null"},
      {"ORA_TO_DATE('2026', NULL)", "null"},
      {"ORA_DATE_TO_CHAR(ORA_TO_DATE('15', 'DD'), 'YYYY-MM') = strftime('%Y-%m', 'now', 'localtime')", "int 1"},
      {"ORA_TO_TIMESTAMP('2026-01-02 03:04:05.5', 'YYYY-MM-DD HH24:MI:SS.FF')", "text '2026-01-02 03:04:05.500000'"},
      {"ORA_TO_TIMESTAMP('2026-01-02 03:04:05', 'YYYY-MM-DD HH24:MI:SS.FF')", "text '2026-01-02 03:04:05.000000'"},
      {"ORA_TO_TIMESTAMP('2026-01-02 +09:00', 'YYYY-MM-DD TZH:TZM')", "error ORA-01821: date format not recognized"},
      {"ORA_TO_TIMESTAMP_TZ('2026-01-02 03:04:05.000000 +09:00', 'yyyy-mm-dd hh24:mi:ss.ff tzh:tzm')",
           "text '2026-01-02 03:04:05.000000 +09:00'"},
      {"ORA_TO_TIMESTAMP_TZ('2026-01-02 03:04:05.000000 +09:00', 'yyyy.mm.dd hh24:mi:ss.ff tzh:tzm')",
           "text '2026-01-02 03:04:05.000000 +09:00'"},
      {"ORA_TO_TIMESTAMP_TZ('2026.01.02 03:04:05.25 -05:30', 'yyyy-mm-dd hh24:mi:ss.ff tzh:tzm')",
           "text '2026-01-02 03:04:05.250000 -05:30'"},
      {"ORA_TO_TIMESTAMP_TZ('2026-01-02 03:04:05 UTC', 'yyyy-mm-dd hh24:mi:ss TZR')", "text '2026-01-02 03:04:05.000000 +00:00'"},
      {"ORA_TO_TIMESTAMP_TZ('2026-01-02 03:04:05 +15:00', 'yyyy-mm-dd hh24:mi:ss tzh:tzm')",
           "error ORA-01874: time zone hour must be between -12 and 14"}});
}

TEST_F(ValuesTable, DateArithmeticCountsInDays) {
  // ADD_MONTHS keeps a last day last, so 28 February 2026 plus one month is 31 March, and it cuts
  // 1.9 months to 1. MONTHS_BETWEEN gives a whole number between two last days; otherwise the day
  // difference counts in 31sts, so 1 January to 2 February is 1 + 1/31. NEXT_DAY is strictly
  // later: a Friday asked for 'fri' moves seven days. DAY truncates to Sunday, IW to Monday.
  // Rounding to YYYY turns at 1 July. The interval's leading field holds three digits by default,
  // so 1000 days is ORA-01873.
  expectAll({
      {"ORA_DATE_ADD('2026-01-02 03:04:05', ORA_DIV(1, 24))", "text '2026-01-02 04:04:05'"},
      {"ORA_DATE_ADD('2026-01-31 00:00:00', 1)", "text '2026-02-01 00:00:00'"},
      {"ORA_DATE_ADD(1, '2025-12-31 00:00:00')", "text '2026-01-01 00:00:00'"},
      {"ORA_DATE_ADD('2026-01-02 00:00:00', -1.5)", "text '2025-12-31 12:00:00'"},
      {"ORA_DATE_ADD('2026-01-02 03:04:05.750000', 1)", "text '2026-01-03 03:04:05'"},
      {"ORA_DATE_ADD('02-JAN-26', 1)", "text '2026-01-03 00:00:00'"},
      {"ORA_DATE_ADD(NULL, 1)", "null"},
      {"ORA_DATE_ADD('2026-01-02 00:00:00', 'x')", "error ORA-01722: invalid number"},
      {"ORA_DATE_ADD('9999-12-31 00:00:00', 1)", "error ORA-01841: (full) year must be between -4713 and +9999, and not be 0"},
      {"ORA_DATE_DIFF('2026-01-03 00:00:00', '2026-01-02 00:00:00')", "int 1"},
      {"ORA_DATE_DIFF('2026-01-02 06:00:00', '2026-01-02 00:00:00')", "real 0.25"},
      {"ORA_NUM_TO_CHAR(ORA_DATE_DIFF('2026-01-02 01:00:00', '2026-01-02 00:00:00'))", "text '.0416666666666666666666666666666666666667'"},
      {"ORA_DATE_DIFF('2026-01-02 09:00:00.000000 +09:00', '2026-01-02 00:00:00.000000 +00:00')", "int 0"},
      {"ADD_MONTHS('2026-01-31 10:00:00', 1)", "text '2026-02-28 10:00:00'"},
      {"ADD_MONTHS('2026-02-28 00:00:00', 1)", "text '2026-03-31 00:00:00'"},
      {"ADD_MONTHS('2026-01-15 00:00:00', -13)", "text '2024-12-15 00:00:00'"},
      {"ADD_MONTHS('2024-02-29 00:00:00', 12)", "text '2025-02-28 00:00:00'"},
      {"ADD_MONTHS('2026-01-15 00:00:00', 1.9)", "text '2026-02-15 00:00:00'"},
      {"MONTHS_BETWEEN('2026-03-31 00:00:00', '2026-02-28 00:00:00')", "int 1"},
      {"MONTHS_BETWEEN('2026-01-01 00:00:00', '2026-03-01 00:00:00')", "int -2"},
      {"ORA_NUM_TO_CHAR(MONTHS_BETWEEN('2026-02-02 00:00:00', '2026-01-01 00:00:00'))",
       "text '1.03225806451612903225806451612903225806'"},
      {"LAST_DAY('2024-02-10 11:00:00')", "text '2024-02-29 11:00:00'"},
      {"NEXT_DAY('2026-01-02 08:00:00', 'MONDAY')", "text '2026-01-05 08:00:00'"},
      {"NEXT_DAY('2026-01-02 00:00:00', 'fri')", "text '2026-01-09 00:00:00'"},
      {"NEXT_DAY('2026-01-02 00:00:00', 'XYZ')", "error ORA-01846: not a valid day of the week"},
      {"TRUNC_DATE('2026-05-17 13:45:10')", "text '2026-05-17 00:00:00'"},
      {"TRUNC_DATE('2026-05-17 13:45:10', 'MM')", "text '2026-05-01 00:00:00'"},
      {"TRUNC_DATE('2026-05-17 13:45:10', 'yyyy')", "text '2026-01-01 00:00:00'"},
      {"TRUNC_DATE('2026-05-17 13:45:10', 'Q')", "text '2026-04-01 00:00:00'"},
      {"TRUNC_DATE('2026-05-17 13:45:10', 'HH24')", "text '2026-05-17 13:00:00'"},
      {"TRUNC_DATE('2026-05-17 13:45:10', 'MI')", "text '2026-05-17 13:45:00'"},
      {"TRUNC_DATE('2026-05-20 13:45:10', 'DAY')", "text '2026-05-17 00:00:00'"},
      {"TRUNC_DATE('2026-05-17 13:45:10', 'IW')", "text '2026-05-11 00:00:00'"},
      {"TRUNC_DATE('2026-05-17 13:45:10', 'CC')", "text '2001-01-01 00:00:00'"},
      {"TRUNC_DATE('2021-01-03 10:00:00', 'IYYY')", "text '2019-12-30 00:00:00'"},
      {"TRUNC_DATE('2026-05-17 13:45:10', 'IYYY')", "text '2025-12-29 00:00:00'"},
      {"ROUND_DATE('2026-05-17 13:45:10', 'IYYY')", "text '2025-12-29 00:00:00'"},
      {"ROUND_DATE('2026-09-17 13:45:10', 'IYYY')", "text '2027-01-04 00:00:00'"},
      {"TRUNC_DATE('2026-05-17 13:45:10', 'XX')", "error ORA-01899: bad precision specifier"},
      {"ROUND_DATE('2026-05-17 13:45:10')", "text '2026-05-18 00:00:00'"},
      {"ROUND_DATE('2026-05-17 11:45:10')", "text '2026-05-17 00:00:00'"},
      {"ROUND_DATE('2026-05-17 13:45:10', 'MM')", "text '2026-06-01 00:00:00'"},
      {"ROUND_DATE('2026-06-30 23:00:00', 'YYYY')", "text '2026-01-01 00:00:00'"},
      {"ROUND_DATE('2026-07-01 00:00:00', 'YYYY')", "text '2027-01-01 00:00:00'"},
      {"ROUND_DATE('2026-05-17 13:45:10', 'HH24')", "text '2026-05-17 14:00:00'"},
      {"ROUND_DATE('2026-05-17 13:45:10', 'MI')", "text '2026-05-17 13:45:00'"},
      {"ORA_INTERVAL_TO_CHAR(ORA_DIV(4, 24))", "text '+000 04:00:00'"},
      {"ORA_INTERVAL_TO_CHAR(1.5, 2, 6)", "text '+01 12:00:00.000000'"},
      {"ORA_INTERVAL_TO_CHAR(-0.5)", "text '-000 12:00:00'"},
      {"ORA_INTERVAL_TO_CHAR(1000)", "error ORA-01873: the leading precision of the interval is too small"},
      {"ORA_DATE_ADD('2026-01-02 00:00:00', 1e100)", "error ORA-01841: (full) year must be between -4713 and +9999, and not be 0"},
      {"ABS(ORA_DATE_DIFF(SYSDATE(), datetime('now', 'localtime'))) < 0.0001", "int 1"},
      {"LENGTH(SYSTIMESTAMP())", "int 33"},
      {"(WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < 20000)"
       " SELECT count(DISTINCT SYSTIMESTAMP()) FROM c)", "int 1"}});
}

// The conversions called without a mask have to find the session's format through the active
// scope, since no argument carries it. A date already in the stored form is recognized whatever
// that format is, which the DD.MM.YYYY case below relies on.
TEST_F(ValuesTable, ImplicitDateConversionsFollowTheSession) {
  SessionContext ctx;
  ctx.nlsDateFormat = "YYYY-MM-DD HH24:MI:SS";
  // The scope is given the address of ctx, so ctx is declared first: locals are destroyed in
  // reverse order, and the scope ends while ctx still exists.
  SessionContextScope scope(&ctx);
  EXPECT_EQ(db_.eval("ORA_DATE_TO_CHAR('2026-01-02 03:04:05')"), "text '2026-01-02 03:04:05'");
  // The stored form and the session format look alike here, so this result alone doesn't show
  // which of them the text was read by; the case with 31.12.2025 does.
  EXPECT_EQ(db_.eval("ORA_TO_DATE('2026-01-02 03:04:05')"), "text '2026-01-02 03:04:05'");
  // The format changes while the scope stays open, as an ALTER SESSION would do it. The next calls
  // must follow the new text, so a mask kept from the earlier calls must not be used again.
  ctx.nlsDateFormat = "DD.MM.YYYY";
  EXPECT_EQ(db_.eval("ORA_DATE_TO_CHAR('2026-01-02 03:04:05')"), "text '02.01.2026'");
  // Only the input is read by the session format. The result comes back in the stored form, year
  // first and with the time, so that other functions can take it.
  EXPECT_EQ(db_.eval("ORA_TO_DATE('31.12.2025')"), "text '2025-12-31 00:00:00'");
  // Functions that take a date convert their text argument the same way. 31.01.2026 is read as the
  // last day of January, so one month later is 28 February, again in the stored form.
  EXPECT_EQ(db_.eval("ADD_MONTHS('31.01.2026', 1)"), "text '2026-02-28 00:00:00'");
}

// Sessions on other threads keep their own formats while they convert.
TEST(SessionDateFormats, StayWithTheirThread) {
  // The lambda captures nothing and gets all it needs as arguments, so the two threads share no
  // state made by the test. Each has its own result flag.
  auto run = [](const char* format, const char* expected, bool* ok) {
    SessionContext ctx;
    ctx.nlsDateFormat = format;
    SessionContextScope scope(&ctx);
    // Each thread opens its own database, so a difference in the results comes from the session
    // format and not from a connection in common.
    ValuesDb db;
    *ok = true;
    // One round formats a stored date, parses that text and formats it again, all without a mask.
    // If the other thread's format slipped in between, the text would fail to parse or come out
    // differently. Many rounds give the threads time to overlap. The flag stays false after the
    // first mismatch, because && then skips the further calls.
    for (int k = 0; k < 300; ++k)
      *ok = *ok && db.eval("ORA_DATE_TO_CHAR(ORA_TO_DATE(ORA_DATE_TO_CHAR('2026-01-02 03:04:05')))") == expected;
  };
  bool first = false, second = false;
  // The two formats differ in field order, separators and clock, so neither can read the other's
  // text as the same date and print the expected result.
  std::thread a(run, "DD.MM.YYYY HH24:MI:SS", "text '02.01.2026 03:04:05'", &first);
  std::thread b(run, "YYYY/MM/DD HH:MI:SS AM", "text '2026/01/02 03:04:05 AM'", &second);
  // Both threads must be joined before the flags are read: the join makes their writes visible
  // here, and destroying a thread that is still joinable ends the program.
  a.join();
  b.join();
  EXPECT_TRUE(first);
  EXPECT_TRUE(second);
}

// These helpers are called directly from C++, with no database and no session scope, so each call
// names its mask.
TEST(DateHelpers, FormatAndParseForTheClient) {
  // The mask has no seconds, so the :05 of the value is left out rather than rounded into the
  // minutes.
  EXPECT_EQ(tarvik::server::formatDate("2026-01-02 03:04:05", "DD.MM.YYYY HH24:MI"), "02.01.2026 03:04");
  // The mask decides the form of the result: with FF and an offset it has six decimals and the
  // zone, while the next call, with neither, gives a plain date and time.
  EXPECT_EQ(tarvik::server::parseDate("2026.01.02 03:04:05.000000 +09:00", "yyyy.mm.dd hh24:mi:ss.ff tzh:tzm"),
            "2026-01-02 03:04:05.000000 +09:00");
  EXPECT_EQ(tarvik::server::parseDate("2026-01-02 03:04:05", "yyyy-mm-dd hh24:mi:ss"), "2026-01-02 03:04:05");
  std::string error;
  // Failure is an empty optional, not an exception. The error text is an optional extra argument,
  // which the calls above leave out; it gets the full message, code included, so a client can show
  // it as it is.
  EXPECT_EQ(tarvik::server::parseDate("2026-13-02", "yyyy-mm-dd", &error), std::nullopt);
  EXPECT_EQ(error, "ORA-01843: not a valid month");
}

}  // namespace
}  // namespace tarvik::server::values::test
