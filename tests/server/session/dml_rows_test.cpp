// The checks a row's cells meet before they are written.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdint>
#include <iomanip>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "server/session/dml_rows.h"

using namespace tarvik::server;

namespace {

dml::Cell integerCell(int64_t v) {
  dml::Cell c;
  c.type = SQLITE_INTEGER;
  c.i = v;
  return c;
}

dml::Cell floatCell(double v) {
  dml::Cell c;
  c.type = SQLITE_FLOAT;
  c.d = v;
  return c;
}

dml::Cell textCell(const std::string& v) {
  dml::Cell c;
  c.type = SQLITE_TEXT;
  c.s = v;
  return c;
}

// A number has no more digits left of the point than its column's
// precision less its scale, whether the cell holds it as an integer, a
// float (its digits as the number it becomes) or text.
TEST(DmlRows, ANumberKeepsToTheDigitsItsColumnAllowsLeftOfThePoint) {
  const struct {
    dml::Cell cell;
    int precision, scale;
    bool fits;
  } cases[] = {
      {integerCell(99), 2, 0, true},
      {integerCell(100), 2, 0, false},
      {integerCell(-99), 2, 0, true},
      {integerCell(-100), 2, 0, false},
      {integerCell(0), 1, 5, true},
      {integerCell(1), 1, 5, false},
      {integerCell(9999900), 5, -2, true},
      {integerCell(10000000), 5, -2, false},
      {integerCell(std::numeric_limits<int64_t>::min()), 19, 0, true},
      {integerCell(std::numeric_limits<int64_t>::min()), 18, 0, false},
      {integerCell(std::numeric_limits<int64_t>::max()), 38, 0, true},
      {floatCell(99.99), 4, 2, true},
      {floatCell(-99.99), 4, 2, true},
      {floatCell(100.0), 4, 2, false},
      {floatCell(99.9999), 2, 0, true},
      // the float nearest below 100 becomes 100 at fifteen digits
      {floatCell(99.99999999999999), 2, 0, false},
      {floatCell(-99.99999999999999), 2, 0, false},
      {floatCell(0.5), 1, 1, true},
      {floatCell(1.5), 1, 1, false},
      {floatCell(-0.0), 1, 0, true},
      {floatCell(0.00005), 1, 5, true},
      {floatCell(0.0001), 1, 5, false},
      {floatCell(1e37), 38, 0, true},
      {floatCell(1e38), 38, 0, false},
      {textCell("123.4"), 4, 1, true},
      {textCell("1234.5"), 4, 1, false},
  };
  ObjectInfo t;
  t.owner = "SCOTT";
  t.name = "T";
  for (const auto& c : cases) {
    ColumnInfo col;
    col.name = "N";
    col.dataType = "NUMBER";
    col.precision = c.precision;
    col.scale = c.scale;
    dml::Row row{c.cell};
    std::ostringstream what;
    what << std::setprecision(17) << "cell ";
    if (c.cell.type == SQLITE_TEXT) what << c.cell.s;
    else if (c.cell.type == SQLITE_FLOAT) what << c.cell.d;
    else what << c.cell.i;
    what << " in NUMBER(" << c.precision << "," << c.scale << ")";
    try {
      dml::checkRow(row, 0, t, {col}, false);
      EXPECT_TRUE(c.fits) << what.str();
    } catch (const OraError& e) {
      EXPECT_FALSE(c.fits) << what.str() << ": " << e.what();
      EXPECT_EQ(e.code(), 1438) << what.str();
    }
  }
}

}  // namespace
