#include "utilities/utility_session.h"

#include <QString>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <thread>

#include "platform/win/registry.h"

namespace tarvik::utilities {

UtilityOutput::~UtilityOutput() {
  if (log_) std::fclose(log_);
}

bool UtilityOutput::OpenLog(const std::string& path) {
  log_ = std::fopen(path.c_str(), "wb");
  if (!log_) return false;
  std::fputs(early_.c_str(), log_);
  std::fflush(log_);
  early_.clear();
  return true;
}

void UtilityOutput::Text(const std::string& text) {
  std::fputs(text.c_str(), stdout);
  std::fflush(stdout);
  if (log_) {
    std::fputs(text.c_str(), log_);
    std::fflush(log_);
  } else {
    early_ += text;
  }
}

void UtilityOutput::Line(const std::string& text) { Text(text + "\n"); }

std::string ReleaseLine(const std::string& utility) {
  char date[64];
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  std::strftime(date, sizeof date, "%a %b %d %H:%M:%S %Y", &tm);
  return utility + ": Release 10.2.0.1.0 - Production on " + date;
}

UtilitySession::UtilitySession(const Logon& logon) {
  try {
    connection_.Open(QStringLiteral("Provider=OraOLEDB.Oracle;Data Source=") + QString::fromStdString(logon.alias),
                     QString::fromStdString(logon.user), QString::fromStdString(logon.password));
  } catch (const ado::AdoError& e) {
    const std::string text = e.Description().toStdString();
    // The description is the whole ORA- text; keep its code for the caller.
    const int code = static_cast<int>(e.NativeError());
    const size_t colon = text.find(": ");
    OraError error(code, colon == std::string::npos ? text : text.substr(colon + 2));
    // An Oracle home that could not be made is why no alias is known.
    const QString home = win::Registry::OracleHomeError();
    if (!home.isEmpty()) error.addLine(home.toStdString());
    throw error;
  }
  session_ = connection_.ServerSession();
  user_ = session_->userName();
}

std::string UtilitySession::Banner() { return Scalar("SELECT BANNER FROM V$VERSION WHERE ROWNUM = 1"); }

std::vector<std::vector<std::string>> UtilitySession::Rows(const std::string& sql,
                                                           const std::vector<std::string>& binds) {
  std::vector<Param> params;
  for (const auto& b : binds) {
    Param p;
    p.value = Value::text(b);
    params.push_back(std::move(p));
  }
  auto cursor = session_->execute(sql, params);
  std::vector<std::vector<std::string>> rows;
  std::vector<Value> row;
  while (cursor->fetch(row)) {
    std::vector<std::string> texts;
    texts.reserve(row.size());
    for (const auto& v : row) texts.push_back(v.raw());
    rows.push_back(std::move(texts));
  }
  return rows;
}

std::string UtilitySession::Scalar(const std::string& sql, const std::vector<std::string>& binds) {
  auto rows = Rows(sql, binds);
  return rows.empty() || rows.front().empty() ? std::string() : rows.front().front();
}

void UtilitySession::Run(const std::string& sql) { session_->execute(sql); }

std::string QuoteName(const std::string& name) {
  std::string q = "\"";
  for (char c : name) q += c == '"' ? std::string("\"\"") : std::string(1, c);
  return q + "\"";
}

void SlowDownForTests() {
  if (const char* ms = std::getenv("TARVIK_UTILITY_SLOW_MS")) {
    const long n = std::strtol(ms, nullptr, 10);
    if (n > 0) std::this_thread::sleep_for(std::chrono::milliseconds(n));
  }
}

}  // namespace tarvik::utilities
