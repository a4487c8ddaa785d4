#pragma once
// A temporary Oracle home with one empty database, for server tests.

#include <QTemporaryDir>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "server/api.h"
#include "server/engine/instance.h"

namespace tarvik::test {

class TestHome {
 public:
  explicit TestHome(const std::string& service = "TEST") : service_(service) {
    home_ = std::filesystem::path(dir_.path().toStdString()) / "oracle_home";
    std::filesystem::create_directories(home_ / "network" / "admin");
    std::ofstream(home_ / "network" / "admin" / "tnsnames.ora")
        << service << " =\n  (DESCRIPTION =\n    (ADDRESS = (PROTOCOL = TCP)(HOST = localhost)(PORT = 1521))\n"
        << "    (CONNECT_DATA = (SERVICE_NAME = " << service << ")))\n"
        << "NOWHERE = (DESCRIPTION = (CONNECT_DATA = (SERVICE_NAME = NOWHERE)))\n";
    server::setOracleHome(home_.string());
    std::string lower = service;
    for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    dbFile_ = (home_ / "oradata" / service / (lower + ".dbf")).string();
    instance_ = server::Instance::openFile(dbFile_, service, true);
  }

  std::unique_ptr<server::Session> sys() { return server::logon(service_, "SYS", "CHANGE_ON_INSTALL"); }
  std::unique_ptr<server::Session> logon(const std::string& user, const std::string& pw) {
    return server::logon(service_, user, pw);
  }
  // A user who may log on, make tables and fill them; its password is its name
  // unless given.
  void createUser(const std::string& user, const std::string& pw = "") {
    auto s = sys();
    s->execute("CREATE USER " + user + " IDENTIFIED BY " + (pw.empty() ? user : pw));
    s->execute("GRANT CREATE SESSION, CREATE TABLE, UNLIMITED TABLESPACE TO " + user);
  }
  const std::filesystem::path& home() const { return home_; }
  const std::string& dbFile() const { return dbFile_; }

 private:
  QTemporaryDir dir_;
  std::string service_;
  std::filesystem::path home_;
  std::string dbFile_;
  std::shared_ptr<server::Instance> instance_;
};

// The rows a cursor gives as text: NULL as "<null>", columns joined by "|".
inline std::vector<std::string> rowsOf(server::Cursor& c) {
  std::vector<std::string> out;
  std::vector<server::Value> row;
  while (c.fetch(row)) {
    std::string line;
    for (size_t i = 0; i < row.size(); ++i) line += (i ? "|" : "") + (row[i].isNull() ? "<null>" : row[i].raw());
    out.push_back(line);
  }
  return out;
}

// All rows of a query as text, as rowsOf spells them.
inline std::vector<std::string> rows(server::Session& s, const std::string& sql,
                                     std::vector<server::Param> params = {}) {
  return rowsOf(*s.execute(sql, params));
}

inline std::string one(server::Session& s, const std::string& sql, std::vector<server::Param> params = {}) {
  auto r = rows(s, sql, std::move(params));
  return r.empty() ? "<no row>" : r[0];
}

inline server::Param bind(server::Value v) {
  server::Param p;
  p.value = std::move(v);
  return p;
}

// The ORA- code a statement fails with, 0 when it succeeds.
inline int errorOf(server::Session& s, const std::string& sql) {
  try {
    auto c = s.execute(sql);
    std::vector<server::Value> row;
    while (c->fetch(row)) {
    }
  } catch (const server::OraError& e) {
    return e.code();
  }
  return 0;
}

}  // namespace tarvik::test
