#pragma once
// A raw SQLite connection with the Oracle value functions registered, and
// a compact typed text of one expression's value for table-driven tests.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdio>
#include <initializer_list>
#include <string>

#include "server/values/oracle_functions.h"

namespace tarvik::server::values::test {

// One case: an expression (evaluated as SELECT <expr>) and its result as
// "int 7", "real 3.5", "text 'a'", "blob 0AFF", "null" or "error ORA-...".
struct Case {
  std::string expr;
  std::string expected;
};

class ValuesDb {
 public:
  ValuesDb() {
    sqlite3_open(":memory:", &db_);
    tarvik::server::registerOracleFunctions(db_);
  }
  ~ValuesDb() { sqlite3_close(db_); }
  ValuesDb(const ValuesDb&) = delete;
  ValuesDb& operator=(const ValuesDb&) = delete;
  sqlite3* db() const { return db_; }

  std::string eval(const std::string& expr) const {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_, ("SELECT " + expr).c_str(), -1, &st, nullptr) != SQLITE_OK)
      return std::string("prepare failed: ") + sqlite3_errmsg(db_);
    std::string out;
    if (sqlite3_step(st) != SQLITE_ROW) {
      out = std::string("error ") + sqlite3_errmsg(db_);
    } else {
      switch (sqlite3_column_type(st, 0)) {
        case SQLITE_INTEGER:
          out = "int " + std::to_string(sqlite3_column_int64(st, 0));
          break;
        case SQLITE_FLOAT: {
          char buf[40];
          std::snprintf(buf, sizeof buf, "%.15g", sqlite3_column_double(st, 0));
          out = std::string("real ") + buf;
          break;
        }
        case SQLITE_TEXT:
          out = std::string("text '") + reinterpret_cast<const char*>(sqlite3_column_text(st, 0)) + "'";
          break;
        case SQLITE_BLOB: {
          out = "blob ";
          const auto* p = static_cast<const unsigned char*>(sqlite3_column_blob(st, 0));
          char buf[3];
          for (int k = 0; k < sqlite3_column_bytes(st, 0); ++k) {
            std::snprintf(buf, sizeof buf, "%02X", p[k]);
            out += buf;
          }
          break;
        }
        default:
          out = "null";
      }
    }
    sqlite3_finalize(st);
    return out;
  }

 private:
  sqlite3* db_ = nullptr;
};

class ValuesTable : public ::testing::Test {
 protected:
  void expectAll(std::initializer_list<Case> cases) const {
    for (const Case& c : cases) EXPECT_EQ(db_.eval(c.expr), c.expected) << "SELECT " << c.expr;
  }
  ValuesDb db_;
};

}  // namespace tarvik::server::values::test
