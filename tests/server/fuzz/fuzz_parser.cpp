// libFuzzer target: any text through the lexer and the parser must end in
// a tree or an OraError, never a crash, a hang or another exception.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "server/api.h"
#include "server/sql/parser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    tarvik::server::sql::Parser p(text);
    p.parseStatement();
  } catch (const tarvik::server::OraError&) {
  }
  try {
    tarvik::server::sql::parseExpression(text);
  } catch (const tarvik::server::OraError&) {
  }
  return 0;
}
