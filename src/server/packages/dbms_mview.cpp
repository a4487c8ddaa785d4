#include "server/ddl/materialized_view.h"
#include "server/packages/packages.h"
#include "server/session/server_session.h"
#include "server/values/utf8.h"

// DBMS_MVIEW.REFRESH: every materialized view of a comma-separated list
// recomputed from its query. Refreshes here are always complete: there are
// no materialized view logs to apply.

namespace tarvik::server::packages {

namespace {

std::string trimmed(const std::string& s) {
  const size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

// A name as written in the list: quoted names keep their case.
std::string listName(const std::string& part) {
  const std::string t = trimmed(part);
  if (t.size() >= 2 && t.front() == '"' && t.back() == '"') return t.substr(1, t.size() - 2);
  return values::asciiUpperText(t);
}

}  // namespace

void registerMview() {
  registerProcedure("DBMS_MVIEW", "REFRESH", [](ServerSession& s, const CallArgs& a) {
    a.check({"LIST", "METHOD", "ROLLBACK_SEG", "PUSH_DEFERRED_RPC", "REFRESH_AFTER_ERRORS", "PURGE_OPTION",
             "PARALLELISM", "HEAP_SIZE", "ATOMIC_REFRESH", "NESTED"});
    const Value list = a.value(0, "LIST");
    const std::string text = list.isNull() ? std::string() : list.raw();
    const std::string schema = s.currentSchema().empty() ? s.context().user : s.currentSchema();
    size_t start = 0;
    while (start <= text.size()) {
      size_t comma = text.find(',', start);
      if (comma == std::string::npos) comma = text.size();
      const std::string item = text.substr(start, comma - start);
      start = comma + 1;
      if (trimmed(item).empty()) continue;
      const size_t dot = item.find('.');
      if (dot == std::string::npos)
        ddl::refreshMaterializedView(s, schema, listName(item));
      else
        ddl::refreshMaterializedView(s, listName(item.substr(0, dot)), listName(item.substr(dot + 1)));
    }
  });
}

}  // namespace tarvik::server::packages
