#pragma once
// Whether the demo database answers a query: a test that needs more of the
// dictionary fails at once with the query it missed, before its own checks.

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

#define REQUIRE_SERVER_ANSWERS(sql) \
  if (!::tarvik::test::ServerAnswers(sql)) FAIL() << "the demo database does not answer " << (sql)
