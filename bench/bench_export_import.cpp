// exp and imp of a table of 1,000,000 rows run as a user runs them: the
// programs started in processes of their own and timed from the start to
// their exit. Beside each, SQLite doing the same work in a fresh process:
// the table's rows read and written out as text lines (export), and those
// lines loaded into a new table through one prepared INSERT in one
// transaction (import). Each pair alternates, the order swapping each
// repetition; the medians. Bytes are the dump's size.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench_support.h"

namespace {

using namespace tarvik;

const char* kService = "EXPBENCH";

std::string Script(int64_t rows) {
  return "CREATE USER BENCH IDENTIFIED BY BENCH DEFAULT TABLESPACE USERS QUOTA UNLIMITED ON USERS;\n"
         "GRANT CREATE SESSION, CREATE TABLE, UNLIMITED TABLESPACE TO BENCH;\n"
         "CONNECT BENCH/BENCH\n"
         "CREATE TABLE BIG (ID NUMBER(10), NAME VARCHAR2(40), AMOUNT NUMBER(12,2), CREATED DATE);\n"
         "INSERT INTO BIG SELECT LEVEL, 'row number ' || LEVEL, LEVEL / 100, DATE '2006-01-01' + MOD(LEVEL, 365) "
         "FROM DUAL CONNECT BY LEVEL <= " +
         std::to_string(rows) + ";\nCOMMIT;\n";
}

// Where SQLite's side keeps its text lines and its database, in the home.
std::filesystem::path linesFile(const std::filesystem::path& home) { return home / "big.txt"; }
std::filesystem::path sqliteCopy(const std::filesystem::path& home) { return home / "copy.db"; }

// Starts `program` (beside this one) with `args`, its output thrown away,
// and waits for it: milliseconds from the start to its exit, or -1 when it
// failed.
double runProgram(const std::string& program, const std::vector<std::string>& args) {
  const std::string path = (std::filesystem::read_symlink("/proc/self/exe").parent_path() / program).string();
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    const int devNull = open("/dev/null", O_WRONLY);
    dup2(devNull, 1);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(path.c_str(), argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  const double ms = bench::microsecondsSince(start) / 1000.0;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? ms : -1;
}

// SQLite's export: every row of the table as a line of its columns' texts.
int sqliteExportChild() {
  const std::filesystem::path home = getenv("TARVIK_BENCH_HOME");
  sqlite3* db = nullptr;
  if (sqlite3_open_v2((home / "oradata" / kService / "expbench.dbf").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) !=
      SQLITE_OK)
    return 1;
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, "SELECT ID, NAME, AMOUNT, CREATED FROM \"BENCH.BIG\"", -1, &st, nullptr) != SQLITE_OK)
    return 2;
  FILE* out = std::fopen(linesFile(home).c_str(), "w");
  if (!out) return 3;
  int64_t rows = 0;
  while (sqlite3_step(st) == SQLITE_ROW) {
    for (int k = 0; k < 4; ++k) {
      std::fwrite(sqlite3_column_text(st, k), 1, static_cast<size_t>(sqlite3_column_bytes(st, k)), out);
      std::fputc(k == 3 ? '\n' : '\t', out);
    }
    ++rows;
  }
  std::fclose(out);
  sqlite3_finalize(st);
  sqlite3_close(db);
  return rows > 0 ? 0 : 4;
}
bench::RegisterChildRole sqliteExport("sqlite-export", sqliteExportChild);

// SQLite's import: the lines loaded into a new table of a new database.
int sqliteImportChild() {
  const std::filesystem::path home = getenv("TARVIK_BENCH_HOME");
  std::filesystem::remove(sqliteCopy(home));
  sqlite3* db = nullptr;
  if (sqlite3_open(sqliteCopy(home).c_str(), &db) != SQLITE_OK) return 1;
  sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; "
                   "CREATE TABLE BIG (ID NUMBER, NAME TEXT, AMOUNT NUMBER, CREATED TEXT); BEGIN",
               nullptr, nullptr, nullptr);
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, "INSERT INTO BIG VALUES (?1, ?2, ?3, ?4)", -1, &st, nullptr) != SQLITE_OK) return 2;
  std::ifstream in(linesFile(home));
  std::string line;
  while (std::getline(in, line)) {
    size_t from = 0;
    for (int k = 1; k <= 4; ++k) {
      const size_t to = k == 4 ? line.size() : line.find('\t', from);
      if (to == std::string::npos) return 3;
      sqlite3_bind_text(st, k, line.data() + from, static_cast<int>(to - from), SQLITE_STATIC);
      from = to + 1;
    }
    if (sqlite3_step(st) != SQLITE_DONE) return 4;
    sqlite3_reset(st);
  }
  sqlite3_finalize(st);
  const bool ok = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
  sqlite3_close(db);
  return ok ? 0 : 5;
}
bench::RegisterChildRole sqliteImport("sqlite-import", sqliteImportChild);

struct ExpImpDb {
  int64_t rows;
  std::unique_ptr<bench::BenchHome> home;
  std::string dump;

  explicit ExpImpDb(int64_t n) : rows(n) {
    home = std::make_unique<bench::BenchHome>(kService, Script(n));
    home->logon("BENCH", "BENCH")->close();
    auto system = home->logon("SYS", "CHANGE_ON_INSTALL");
    system->execute("CREATE USER COPY IDENTIFIED BY COPY QUOTA UNLIMITED ON USERS");
    dump = (home->dir() / "big.dmp").string();
  }

  double Export() {
    home->use();
    return runProgram("exp", {"USERID=BENCH/BENCH@" + std::string(kService), "FILE=" + dump, "TABLES=BIG"});
  }
  double Import() {
    home->use();
    // the last run's copy goes first, untimed
    auto system = home->logon("SYS", "CHANGE_ON_INSTALL");
    if (bench::firstInteger(*system, "SELECT COUNT(*) FROM DBA_TABLES WHERE OWNER = 'COPY' AND TABLE_NAME = 'BIG'") > 0)
      system->execute("DROP TABLE COPY.BIG PURGE");
    return runProgram("imp", {"USERID=SYS/CHANGE_ON_INSTALL@" + std::string(kService), "FILE=" + dump,
                              "FROMUSER=BENCH", "TOUSER=COPY"});
  }
  // SQLite's side of either, in a fresh process: its milliseconds, or -1.
  double Sqlite(const std::string& role) {
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = bench::startChild(role, *home);
    int status = 0;
    waitpid(child, &status, 0);
    const double ms = bench::microsecondsSince(start) / 1000.0;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? ms : -1;
  }
};

ExpImpDb& Db(int64_t rows) {
  static std::unique_ptr<ExpImpDb> db;
  if (!db || db->rows != rows) {
    db = std::make_unique<ExpImpDb>(rows);
    bench::atEnd().push_back([] { db.reset(); });
  }
  return *db;
}

// `tool` and `sqlite` alternate, the order swapping each repetition.
template <class Tool, class Sqlite>
void Alternate(benchmark::State& state, const char* name, Tool tool, Sqlite sqlite) {
  std::vector<double> ours, theirs;
  int rep = 0;
  for (auto _ : state) {
    for (int k = 0; k < 2; ++k) {
      const bool first = (rep + k) % 2 == 0;
      const double ms = first ? tool() : sqlite();
      if (ms < 0) {
        state.SkipWithError(first ? (std::string(name) + " failed").c_str() : "SQLite's side failed");
        return;
      }
      (first ? ours : theirs).push_back(ms);
    }
    ++rep;
  }
  state.counters[std::string(name) + "_ms"] = bench::median(ours);
  state.counters["sqlite_ms"] = bench::median(theirs);
  state.counters["x_sqlite"] = bench::median(ours) / std::max(1e-9, bench::median(theirs));
}

void BM_ExpProgramBesideSqlite(benchmark::State& state) {
  ExpImpDb& db = Db(state.range(0));
  Alternate(state, "exp", [&] { return db.Export(); }, [&] { return db.Sqlite("sqlite-export"); });
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(std::filesystem::file_size(db.dump)));
}

void BM_ImpProgramBesideSqlite(benchmark::State& state) {
  ExpImpDb& db = Db(state.range(0));
  // the dump imp reads, and the lines SQLite loads
  if (db.Export() < 0 || db.Sqlite("sqlite-export") < 0) {
    state.SkipWithError("the dump could not be made");
    return;
  }
  Alternate(state, "imp", [&] { return db.Import(); }, [&] { return db.Sqlite("sqlite-import"); });
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(std::filesystem::file_size(db.dump)));
}

const int64_t kRows = bench::size(1000000, 200);

BENCHMARK(BM_ExpProgramBesideSqlite)->Arg(kRows)->Unit(benchmark::kMillisecond)->Iterations(bench::iterations(3));
BENCHMARK(BM_ImpProgramBesideSqlite)->Arg(kRows)->Unit(benchmark::kMillisecond)->Iterations(bench::iterations(3));

}  // namespace
