#include "case_runner.h"

#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <thread>
#include <vector>

#include "server/api.h"
#include "server/engine/instance.h"
#include "server/engine/server_clock.h"
#include "server/logon_warning.h"
#include "server/session/kept_store.h"

namespace fs = std::filesystem;

namespace tarvik::test {

namespace {

using server::Value;

struct Case {
  int line = 0;
  std::string kind;  // statement, query, describe
  std::string expectError;
  bool expectOk = false;
  bool rowsort = false;
  std::string sql;
  std::vector<std::string> expected;
  std::vector<server::Param> binds;
};

std::string trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return {};
  size_t e = s.find_last_not_of(" \t\r");
  return s.substr(b, e - b + 1);
}

std::vector<std::string> split(const std::string& s, char sep) {
  std::vector<std::string> out;
  std::string cur;
  std::istringstream in(s);
  while (std::getline(in, cur, sep)) out.push_back(cur);
  if (!s.empty() && s.back() == sep) out.push_back("");
  return out;
}

server::Param parseBind(const std::string& raw) {
  server::Param p;
  std::string v = trim(raw);
  if (v == "<null>") p.value = Value::null();
  else if (v == "<cursor>") {
    p.type = server::OraType::RefCursor;
    p.direction = server::ParamDirection::Out;
  }
  else if (v.size() >= 2 && v.front() == '\'' && v.back() == '\'') p.value = Value::text(v.substr(1, v.size() - 2));
  else p.value = Value::number(v);
  return p;
}

std::string show(const Value& v) { return v.isNull() ? "<null>" : v.raw(); }

std::string describe(const server::ColumnDesc& c) {
  std::string t = c.typeName;
  if (c.type == server::OraType::Varchar2 || c.type == server::OraType::Char || c.type == server::OraType::NVarchar2 ||
      c.type == server::OraType::NChar || c.type == server::OraType::Raw)
    t += "(" + std::to_string(c.size) + ")";
  else if ((c.type == server::OraType::Number || c.type == server::OraType::Float) && c.precision > 0)
    t += "(" + std::to_string(c.precision) + (c.hasScale && c.scale ? "," + std::to_string(c.scale) : "") + ")";
  return c.name + " " + t;
}

class Runner {
 public:
  Runner(const std::string& path, std::ostream& out) : path_(path), out_(out) {}

  CaseTotals run() {
    std::ifstream in(path_);
    if (!in) {
      out_ << path_ << ": cannot open\n";
      return {0, 1};
    }
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) {
      if (!l.empty() && l.back() == '\r') l.pop_back();
      lines.push_back(l);
    }
    // each file starts with the kept state as the environment sets it
    server::setKeptStateOn(server::keptStateOnByDefault());
    makeDatabase();
    size_t i = 0;
    while (i < lines.size()) {
      std::string l = trim(lines[i]);
      if (l.empty() || l[0] == '#') {
        ++i;
        continue;
      }
      i = runBlock(lines, i);
    }
    sessions_.clear();
    std::error_code ec;
    fs::remove_all(dir_, ec);
    return totals_;
  }

 private:
  void makeDatabase() {
    char tmpl[] = "/tmp/tarvik-cases-XXXXXX";
    dir_ = mkdtemp(tmpl);
    fs::path home = fs::path(dir_) / "oracle_home";
    fs::create_directories(home / "network" / "admin");
    std::ofstream(home / "network" / "admin" / "tnsnames.ora") << "CASES = (DESCRIPTION = (CONNECT_DATA = (SERVICE_NAME = CASES)))\n";
    server::setOracleHome(home.string());
    instance_ = server::Instance::openFile((home / "oradata" / "CASES" / "cases.dbf").string(), "CASES", true);
    sessions_["default"] = server::logon("CASES", "SYS", "CHANGE_ON_INSTALL");
    current_ = "default";
  }

  server::Session& session() { return *sessions_[current_]; }

  void fail(const Case& c, const std::string& why) {
    ++totals_.failed;
    out_ << path_ << ":" << c.line << ": FAILED\n  " << c.sql << "\n" << why << "\n";
  }

  size_t runBlock(const std::vector<std::string>& lines, size_t i) {
    Case c;
    c.line = static_cast<int>(i + 1);
    std::string head = trim(lines[i]);
    std::istringstream hs(head);
    std::string word;
    hs >> word;
    if (word == "connect") {
      // connect USER/PASSWORD [as NAME] | connect USER/PASSWORD error TEXT
      // | connect USER/PASSWORD warning TEXT (the logon succeeds with it)
      std::string cred, as, name, expectError, expectWarning;
      hs >> cred >> as;
      if (as == "as") hs >> name >> as;
      if (as == "error") std::getline(hs, expectError);
      else if (as == "warning") std::getline(hs, expectWarning);
      expectError = trim(expectError);
      expectWarning = trim(expectWarning);
      if (name.empty()) name = cred.substr(0, cred.find('/'));
      size_t slash = cred.find('/');
      c.sql = head;
      try {
        auto s = server::logon("CASES", cred.substr(0, slash), cred.substr(slash + 1));
        const auto warning = server::logonWarning(*s);
        const std::string warned = warning ? warning->what() : "";
        if (!expectError.empty()) {
          fail(c, "  logon succeeded, expected " + expectError);
        } else if (warned != expectWarning) {
          fail(c, "  logon warned \"" + warned + "\", expected \"" + expectWarning + "\"");
        } else {
          if (!expectWarning.empty()) ++totals_.passed;
          sessions_[name] = std::move(s);
          current_ = name;
        }
      } catch (const server::OraError& e) {
        if (!expectError.empty() && std::string(e.what()).rfind(expectError, 0) == 0) ++totals_.passed;
        else fail(c, std::string("  logon failed: ") + e.what());
      }
      return i + 1;
    }
    if (word == "sleep") {
      // sleep MS: time passes (password lifetimes of a second)
      int ms = 0;
      hs >> ms;
      std::this_thread::sleep_for(std::chrono::milliseconds(ms));
      return i + 1;
    }
    if (word == "clock") {
      // clock +N{ms|s|m|h|d}: the server's time passes at once
      std::string by;
      hs >> by;
      long long n = 0;
      char unit[4] = {};
      static const std::map<std::string, long long> kMs{
          {"ms", 1}, {"s", 1000}, {"m", 60000}, {"h", 3600000}, {"d", 86400000}};
      if (std::sscanf(by.c_str(), "+%lld%3s", &n, unit) != 2 || kMs.count(unit) == 0) {
        c.sql = head;
        fail(c, "  a clock directive moves by +N{ms|s|m|h|d}");
      } else {
        server::advanceServerClock(std::chrono::milliseconds(n * kMs.at(unit)));
      }
      return i + 1;
    }
    if (word == "disconnect") {
      // disconnect NAME: the session logs off
      std::string name;
      hs >> name;
      auto it = sessions_.find(name);
      if (it != sessions_.end()) {
        it->second->close();
        sessions_.erase(it);
      }
      if (current_ == name) current_ = "default";
      return i + 1;
    }
    if (word == "session") {
      std::string name;
      hs >> name;
      // a name never connected is a fault of the case file, not a crash
      if (sessions_.count(name) == 0) fail(c, "  no session \"" + name + "\" is connected");
      else current_ = name;
      return i + 1;
    }
    if (word == "autocommit") {
      std::string v;
      hs >> v;
      session().setAutoCommit(v == "on");
      return i + 1;
    }
    if (word == "minute") {
      // minute MS: the length of a minute of IDLE_TIME and CONNECT_TIME
      int ms = 0;
      hs >> ms;
      server::setResourceMinute(ms);
      return i + 1;
    }
    if (word == "kept") {
      // kept on|off: statements may use what the session kept, or all take the plain path
      std::string v;
      hs >> v;
      if (v != "on" && v != "off") {
        c.sql = head;
        fail(c, "  a kept directive is on or off");
      } else {
        server::setKeptStateOn(v == "on");
      }
      return i + 1;
    }
    if (word == "locktimeout") {
      int ms = 0;
      hs >> ms;
      server::setLockWaitTimeout(ms);
      return i + 1;
    }
    c.kind = word;
    std::string rest;
    std::getline(hs, rest);
    rest = trim(rest);
    if (c.kind == "statement") {
      if (rest == "ok") c.expectOk = true;
      else if (rest.rfind("error", 0) == 0) c.expectError = trim(rest.substr(5));
    } else if (c.kind == "query") {
      c.rowsort = rest == "rowsort";
    } else if (c.kind != "describe" && c.kind != "output") {
      c.sql = head;
      fail(c, "  unknown directive");
      return i + 1;
    }
    ++i;
    if (i < lines.size() && trim(lines[i]).rfind("binds ", 0) == 0) {
      for (const auto& b : split(trim(lines[i]).substr(6), '|')) c.binds.push_back(parseBind(b));
      ++i;
    }
    std::string sql;
    while (i < lines.size() && !trim(lines[i]).empty() && trim(lines[i]) != "----") {
      sql += (sql.empty() ? "" : "\n") + lines[i];
      ++i;
    }
    c.sql = sql;
    if (i < lines.size() && trim(lines[i]) == "----") {
      ++i;
      while (i < lines.size() && !trim(lines[i]).empty()) c.expected.push_back(lines[i++]);
    }
    execute(c);
    return i;
  }

  // The lines DBMS_OUTPUT holds, read as a client reads them.
  std::vector<std::string> drainOutput() {
    std::vector<std::string> lines;
    for (;;) {
      std::vector<server::Param> p(2);
      p[0].direction = p[1].direction = server::ParamDirection::Out;
      session().execute("BEGIN DBMS_OUTPUT.GET_LINE(:l, :s); END;", p);
      if (p[1].value.raw() != "0") return lines;
      lines.push_back(p[0].value.isNull() ? "" : p[0].value.raw());
    }
  }

  void execute(Case& c) {
    std::vector<std::string> actual;
    try {
      if (c.kind == "output") session().execute("BEGIN DBMS_OUTPUT.ENABLE; END;");
      auto cur = session().execute(c.sql, c.binds);
      std::shared_ptr<server::Cursor> rows;
      if (c.kind == "output") {
        actual = drainOutput();
      } else if (c.kind == "describe") {
        for (const auto& col : cur->columns()) actual.push_back(describe(col));
      } else {
        // a REF CURSOR bind written back by a block gives the rows
        for (const auto& p : c.binds)
          if (p.cursor) rows = p.cursor;
        server::Cursor& from = rows ? *rows : *cur;
        std::vector<Value> row;
        while (from.fetch(row)) {
          std::string line;
          for (size_t k = 0; k < row.size(); ++k) line += (k ? "|" : "") + show(row[k]);
          actual.push_back(line);
        }
      }
    } catch (const server::OraError& e) {
      std::string text = e.what();
      if (c.kind == "statement" && !c.expectError.empty() && text.rfind(c.expectError, 0) == 0) {
        ++totals_.passed;
        return;
      }
      if (c.kind == "output") drainOutput();
      fail(c, "  expected: " + (c.expectError.empty() ? std::string("success") : c.expectError) + "\n  actual:   " + text);
      return;
    } catch (const std::exception& e) {
      fail(c, std::string("  unexpected exception: ") + e.what());
      return;
    }
    if (c.kind == "statement") {
      if (!c.expectError.empty()) fail(c, "  expected: " + c.expectError + "\n  actual:   success");
      else ++totals_.passed;
      return;
    }
    std::vector<std::string> expected = c.expected;
    if (c.rowsort) {
      std::sort(expected.begin(), expected.end());
      std::sort(actual.begin(), actual.end());
    }
    if (expected == actual) {
      ++totals_.passed;
      return;
    }
    std::string why = "  expected:\n";
    for (const auto& e : expected) why += "    " + e + "\n";
    why += "  actual:\n";
    for (const auto& a : actual) why += "    " + a + "\n";
    fail(c, why);
  }

  std::string path_;
  std::ostream& out_;
  std::string dir_;
  std::shared_ptr<server::Instance> instance_;
  std::map<std::string, std::unique_ptr<server::Session>> sessions_;
  std::string current_;
  CaseTotals totals_;
};

}  // namespace

CaseTotals runCaseFile(const std::string& path, std::ostream& out) {
  try {
    return Runner(path, out).run();
  } catch (const std::exception& e) {
    out << path << ": " << e.what() << "\n";
    return {0, 1};
  }
}

}  // namespace tarvik::test
