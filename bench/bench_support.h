#pragma once
// Shared by the server benchmarks: a temporary Oracle home whose database
// the server builds from a creation script at the first logon, and the
// sizes CI's smoke run scales down (it runs every benchmark once, to catch
// a hang or a crash, never to time anything).

#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "server/api.h"

namespace tarvik::bench {

// TARVIK_BENCH_SMOKE is set: small data, one iteration.
inline bool smokeRun() {
  const char* s = getenv("TARVIK_BENCH_SMOKE");
  return s && *s && std::string(s) != "0";
}

// `full`, or a small stand-in in the smoke run; benchmarks take their sizes
// as arguments, so the name printed always says the size measured.
inline int64_t size(int64_t full, int64_t smoke = 50) { return smokeRun() ? std::min(full, smoke) : full; }
// A benchmark's fixed iteration count; one in the smoke run.
inline int64_t iterations(int64_t full) { return smokeRun() ? 1 : full; }

// The process's page faults so far (in a virtual machine each is dear).
inline double pageFaults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_minflt + usage.ru_majflt);
}

// The middle of `values` (the mean of the two middle ones when even); 0
// when there are none. Repetitions are reported by their median, so one
// run disturbed by the machine's other work does not move the figure.
inline double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t mid = values.size() / 2;
  return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

// Microseconds since `start`.
inline double microsecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
}

// A line "Key:   value kB" of /proc/self/status, in megabytes; -1 when
// missing. VmHWM is the process's peak resident memory: every page it held
// at once, the heap, the blocks glibc maps on its own and the mapped files.
inline double statusMegabytes(const std::string& key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.compare(0, key.size() + 1, key + ":") == 0) return std::stod(line.substr(key.size() + 1)) / 1024.0;
  return -1;
}

// A temporary Oracle home with one service whose creation script the
// caller writes; removed with the object.
class BenchHome {
 public:
  BenchHome(const std::string& service, const std::string& script) : service_(service) {
    char tmpl[] = "/tmp/tarvik-bench-XXXXXX";
    dir_ = mkdtemp(tmpl);
    home_ = dir_ / "oracle_home";
    std::filesystem::create_directories(home_ / "network" / "admin");
    std::filesystem::create_directories(dir_ / "scripts");
    std::ofstream(home_ / "network" / "admin" / "tnsnames.ora")
        << service << " = (DESCRIPTION = (CONNECT_DATA = (SERVICE_NAME = " << service << ")))\n";
    std::ofstream(dir_ / "scripts" / (lower() + ".sql")) << script;
    use();
  }
  ~BenchHome() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  BenchHome(const BenchHome&) = delete;
  BenchHome& operator=(const BenchHome&) = delete;

  // Points the server (and the tool's ORACLE_HOME) at this home.
  void use() const {
    server::setOracleHome(home_.string());
    setenv("ORACLE_HOME", home_.c_str(), 1);
  }
  std::unique_ptr<server::Session> logon(const std::string& user, const std::string& password) const {
    use();
    return server::logon(service_, user, password);
  }
  const std::filesystem::path& dir() const { return dir_; }
  const std::filesystem::path& home() const { return home_; }
  const std::string& service() const { return service_; }
  // The database file the server makes at the first logon.
  std::filesystem::path dataFile() const { return home_ / "oradata" / service_ / (lower() + ".dbf"); }
  // The tool's program folder (its local store) for a benchmark of the
  // tool's windows: the home's directory, ending in "/".
  std::string programFolder() const { return dir_.string() + "/"; }

 private:
  std::string lower() const {
    std::string s = service_;
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
  }

  std::string service_;
  std::filesystem::path dir_;
  std::filesystem::path home_;
};

// The creation script of a user BENCH/BENCH owning `tables` tables T00001..
// (each with a primary key when `keys` is set), in USERS, so that a dropped
// table goes into the recycle bin as a user's does.
inline std::string schemaScript(int64_t tables, bool keys) {
  std::string s =
      "CREATE USER BENCH IDENTIFIED BY BENCH DEFAULT TABLESPACE USERS QUOTA UNLIMITED ON USERS;\n"
      "GRANT CREATE SESSION, CREATE TABLE, CREATE VIEW, CREATE SEQUENCE, UNLIMITED TABLESPACE TO BENCH;\n"
      "CONNECT BENCH/BENCH\n";
  char name[32];
  for (int64_t i = 1; i <= tables; ++i) {
    std::snprintf(name, sizeof name, "T%05lld", static_cast<long long>(i));
    s += std::string("CREATE TABLE ") + name + (keys ? " (ID NUMBER PRIMARY KEY, NAME VARCHAR2(30));\n"
                                                     : " (ID NUMBER, NAME VARCHAR2(30));\n");
  }
  return s;
}

// Work bench_main runs after the last benchmark, while the server's own
// statics are still alive: a database a benchmark keeps for the whole run
// goes there rather than into a static destructor, which would log its
// sessions off after the server's statics are gone.
inline std::vector<std::function<void()>>& atEnd() {
  static std::vector<std::function<void()>> jobs;
  return jobs;
}

// Fetches every row of a cursor; the number of rows.
inline int64_t drain(server::Cursor& c) {
  std::vector<server::Value> row;
  int64_t n = 0;
  while (c.fetch(row)) ++n;
  return n;
}

// The first column of a query's first row as an integer; -1 when there is
// no row or it is NULL.
inline int64_t firstInteger(server::Session& s, const std::string& sql) {
  auto c = s.execute(sql);
  std::vector<server::Value> row;
  return c->fetch(row) && !row.empty() && !row[0].isNull() ? static_cast<int64_t>(row[0].toDouble()) : -1;
}

// Roles this program plays when a benchmark starts it again as a second
// process (TARVIK_BENCH_CHILD names the role; bench_main runs it).
using ChildRole = int (*)();
inline std::map<std::string, ChildRole>& childRoles() {
  static std::map<std::string, ChildRole> roles;
  return roles;
}
struct RegisterChildRole {
  RegisterChildRole(const char* name, ChildRole role) { childRoles()[name] = role; }
};

// Starts this program again as `role` in the home of `home`; the child's
// pid. The child's clock starts here, before the fork (processStartMs()).
inline pid_t startChild(const std::string& role, const BenchHome& home) {
  const auto start = std::chrono::steady_clock::now().time_since_epoch();
  const std::string startNs = std::to_string(std::chrono::duration_cast<std::chrono::nanoseconds>(start).count());
  pid_t pid = fork();
  if (pid == 0) {
    setenv("TARVIK_BENCH_CHILD", role.c_str(), 1);
    setenv("TARVIK_BENCH_HOME", home.home().c_str(), 1);
    setenv("TARVIK_BENCH_SERVICE", home.service().c_str(), 1);
    setenv("TARVIK_BENCH_START_NS", startNs.c_str(), 1);
    execl("/proc/self/exe", "tarvik_bench", nullptr);
    _exit(127);
  }
  return pid;
}

// In a child: milliseconds since its parent started it, so the program's
// loading, its libraries' and Qt's start are counted as a user waits them.
inline double processStartMs() {
  const char* s = getenv("TARVIK_BENCH_START_NS");
  if (!s) return -1;
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count() - std::stoll(s)) / 1e6;
}

// The figures a child writes for its parent: one "key value" a line.
inline std::filesystem::path figuresFile(const BenchHome& home) { return home.home() / "figures.txt"; }
inline std::filesystem::path childFiguresFile() {
  return std::filesystem::path(getenv("TARVIK_BENCH_HOME")) / "figures.txt";
}
inline void writeFigures(const std::map<std::string, double>& figures) {
  std::ofstream out(childFiguresFile());
  for (const auto& [key, value] : figures) out << key << ' ' << value << '\n';
}

// Runs this program as `role` and waits for it: its figures, or an error
// text in `error` when it did not end with status 0.
inline std::map<std::string, double> runChild(const std::string& role, const BenchHome& home, std::string& error) {
  std::map<std::string, double> figures;
  std::filesystem::remove(figuresFile(home));
  const pid_t child = startChild(role, home);
  int status = 0;
  waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    error = role + " failed with status " + std::to_string(status);
    return figures;
  }
  std::ifstream in(figuresFile(home));
  std::string key;
  double value = 0;
  while (in >> key >> value) figures[key] = value;
  return figures;
}

}  // namespace tarvik::bench
