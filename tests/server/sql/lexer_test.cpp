#include <gtest/gtest.h>

#include <string>

#include "server/api.h"
#include "server/sql/token.h"

namespace {

// Texts cut off inside a literal or quoted name must end in an Oracle
// error, never read past the end of the text.
TEST(Lexer, UnterminatedTextsFailWithOracleErrors) {
  const struct {
    const char* text;
    int code;
  } cases[] = {
      {"select q'", 1756},
      {"select q'[", 1756},
      {"select q'[abc]", 1756},
      {"select 'abc", 1756},
      {"select \"abc", 1740},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      tarvik::server::sql::tokenize(c.text);
      ADD_FAILURE() << "no error";
    } catch (const tarvik::server::OraError& e) {
      EXPECT_EQ(e.code(), c.code) << e.what();
    }
  }
}

}  // namespace
