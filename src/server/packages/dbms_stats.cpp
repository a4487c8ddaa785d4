#include "server/ddl/statistics.h"
#include "server/packages/packages.h"
#include "server/session/server_session.h"
#include "server/values/utf8.h"

// DBMS_STATS.GATHER_TABLE_STATS and DELETE_TABLE_STATS: a table's
// statistics counted from its rows, or removed. Sampling, histograms and
// the other options change nothing here: every row is counted.

namespace tarvik::server::packages {

namespace {

// A name argument: upper-cased unless written in double quotes.
std::string nameArgument(const Value& v) {
  const std::string t = v.isNull() ? std::string() : v.raw();
  if (t.size() >= 2 && t.front() == '"' && t.back() == '"') return t.substr(1, t.size() - 2);
  return values::asciiUpperText(t);
}

const std::vector<const char*> kTableArgs = {"OWNNAME", "TABNAME", "PARTNAME", "ESTIMATE_PERCENT", "BLOCK_SAMPLE",
                                             "METHOD_OPT", "DEGREE", "GRANULARITY", "CASCADE", "STATTAB",
                                             "STATID", "STATOWN", "NO_INVALIDATE", "STATTYPE", "FORCE",
                                             "CASCADE_PARTS", "CASCADE_COLUMNS", "CASCADE_INDEXES"};

}  // namespace

void registerStats() {
  registerProcedure("DBMS_STATS", "GATHER_TABLE_STATS", [](ServerSession& s, const CallArgs& a) {
    a.check(kTableArgs);
    ddl::gatherTableStatistics(s, nameArgument(a.value(0, "OWNNAME")), nameArgument(a.value(1, "TABNAME")), true);
  });
  registerProcedure("DBMS_STATS", "DELETE_TABLE_STATS", [](ServerSession& s, const CallArgs& a) {
    a.check(kTableArgs);
    ddl::deleteTableStatistics(s, nameArgument(a.value(0, "OWNNAME")), nameArgument(a.value(1, "TABNAME")));
  });
}

}  // namespace tarvik::server::packages
