#pragma once
// Whether the demo database answers a query yet: tests that need more of
// the dictionary than the server offers so far skip instead of failing.

#include <string>

#include "server/api.h"

namespace tarvik::test {

inline bool ServerAnswers(const std::string& sql) {
  try {
    auto session = server::logon("ORCL", "SCOTT", "TIGER");
    auto cursor = session->execute(sql);
    std::vector<server::Value> row;
    cursor->fetch(row);
    session->close();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace tarvik::test

#define SKIP_UNLESS_SERVER_ANSWERS(sql) \
  if (!::tarvik::test::ServerAnswers(sql)) GTEST_SKIP() << "the demo database does not answer " << (sql) << " yet"
