#pragma once
// What exp and imp share: the output every line goes to (stdout and the
// LOG file), the logon through the client layer, and small query helpers.

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/ado/connection.h"
#include "utilities/server_types.h"
#include "utilities/utility_params.h"

namespace tarvik::utilities {

class UtilityOutput {
 public:
  ~UtilityOutput();
  // Lines written before the log opens are copied into it.
  bool OpenLog(const std::string& path);
  void Line(const std::string& text = std::string());
  // Without a line end (FEEDBACK dots).
  void Text(const std::string& text);

 private:
  std::FILE* log_ = nullptr;
  std::string early_;
};

// "Export: Release 10.2.0.1.0 - Production on Sun Dec 13 03:10:00 2026"
std::string ReleaseLine(const std::string& utility);

// The logged-on session of a utility. Throws server::OraError (the logon's
// ORA- error) when the logon fails.
class UtilitySession {
 public:
  explicit UtilitySession(const Logon& logon);
  Session& session() { return *session_; }
  const std::string& user() const { return user_; }
  std::string Banner();

  // Rows of a query as text (NULL as ""), binds by position.
  std::vector<std::vector<std::string>> Rows(const std::string& sql, const std::vector<std::string>& binds = {});
  // The first column of the first row, or "".
  std::string Scalar(const std::string& sql, const std::vector<std::string>& binds = {});
  void Run(const std::string& sql);

 private:
  ado::Connection connection_;
  Session* session_ = nullptr;
  std::string user_;
};

std::string QuoteName(const std::string& name);

// Stretches each table for tests of Break and the live log.
void SlowDownForTests();

}  // namespace tarvik::utilities
