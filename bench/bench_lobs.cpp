// Large values and collections: a row with a 5 MB CLOB fetched from the
// server, the same text read in pieces of 64000 characters as the value
// viewer reads it, and the rows of a bound collection of 10,000 objects
// through TABLE().

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "platform/oo4o/oo4o.h"
#include "server/api.h"
#include "server/engine/instance.h"
#include "server/types/udt.h"

namespace {

using namespace tarvik;

struct LobBenchDb {
  std::string dir;
  std::shared_ptr<server::Instance> instance;
  std::unique_ptr<server::Session> session;
  std::string text;        // the 5 MB CLOB
  std::string collection;  // 10,000 objects, as a bind sends them

  LobBenchDb() {
    char tmpl[] = "/tmp/tarvik-lobbench-XXXXXX";
    dir = mkdtemp(tmpl);
    std::filesystem::path home = std::filesystem::path(dir) / "oracle_home";
    std::filesystem::create_directories(home / "network" / "admin");
    std::ofstream(home / "network" / "admin" / "tnsnames.ora")
        << "LOBBENCH = (DESCRIPTION = (CONNECT_DATA = (SERVICE_NAME = LOBBENCH)))\n";
    server::setOracleHome(home.string());
    instance = server::Instance::openFile((home / "oradata" / "LOBBENCH" / "lobbench.dbf").string(), "LOBBENCH", true);
    session = server::logon("LOBBENCH", "SYS", "CHANGE_ON_INSTALL");
    session->execute("CREATE TABLE DOCS (ID NUMBER, BODY CLOB)");
    session->execute("CREATE TYPE DOC_T AS OBJECT (NAME VARCHAR2(30), PAGES NUMBER)");
    session->execute("CREATE TYPE DOC_TAB AS TABLE OF DOC_T");
    while (text.size() < 5000000) text += "line " + std::to_string(text.size()) + " of a long document\n";
    text.resize(5000000);
    std::vector<server::Param> params(1);
    params[0].value = server::Value::text(text);
    params[0].type = server::OraType::Clob;
    session->execute("INSERT INTO DOCS VALUES (1, :B)", params);
    server::types::Datum docs;
    docs.kind = server::types::Datum::Kind::Collection;
    docs.typeName = "SYS.DOC_TAB";
    for (int i = 0; i < 10000; ++i) {
      server::types::Datum d;
      d.kind = server::types::Datum::Kind::Object;
      d.typeName = "SYS.DOC_T";
      d.items = {server::types::Datum::text("doc " + std::to_string(i)), server::types::Datum::number(std::to_string(i % 50))};
      docs.items.push_back(std::move(d));
    }
    collection = server::types::encode(docs);
  }
  ~LobBenchDb() {
    session.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

LobBenchDb& lobDb() {
  static LobBenchDb d;
  return d;
}

void BM_FetchRowWithFiveMegabyteClob(benchmark::State& state) {
  LobBenchDb& d = lobDb();
  std::vector<server::Value> row;
  for (auto _ : state) {
    auto c = d.session->execute("SELECT ID, BODY FROM DOCS WHERE ID = 1");
    c->fetch(row);
    benchmark::DoNotOptimize(row[1].raw().size());
  }
}
BENCHMARK(BM_FetchRowWithFiveMegabyteClob)->Unit(benchmark::kMillisecond);

void BM_ReadFiveMegabyteClobInPieces(benchmark::State& state) {
  const QString text = QString::fromStdString(lobDb().text);
  for (auto _ : state) {
    oo4o::OraClob clob(text);
    clob.setOffset(1);
    clob.setPollingAmount(clob.Size());
    QString all, piece;
    do {
      clob.Read(piece, 64000);
      all += piece;
    } while (clob.Status() == oo4o::ORALOB_NEED_DATA);
    benchmark::DoNotOptimize(all.size());
  }
}
BENCHMARK(BM_ReadFiveMegabyteClobInPieces)->Unit(benchmark::kMillisecond);

void BM_RowsOfABoundCollection(benchmark::State& state) {
  LobBenchDb& d = lobDb();
  std::vector<server::Value> row;
  for (auto _ : state) {
    std::vector<server::Param> params(1);
    params[0].value = server::Value::text(d.collection);
    params[0].type = server::OraType::Collection;
    auto c = d.session->execute("SELECT COUNT(*), SUM(PAGES) FROM TABLE(SELECT CAST(:C AS DOC_TAB) FROM DUAL)", params);
    c->fetch(row);
    benchmark::DoNotOptimize(row[0].raw());
  }
}
BENCHMARK(BM_RowsOfABoundCollection)->Unit(benchmark::kMillisecond);

}  // namespace
