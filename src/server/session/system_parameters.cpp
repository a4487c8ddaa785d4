#include "server/session/system_parameters.h"

#include "server/api.h"
#include "server/engine/sqlite_util.h"
#include "server/values/utf8.h"

namespace tarvik::server {

namespace {

// Parameters ALTER SYSTEM SET changes here, with the values they take.
struct Settable {
  const char* name;
  const char* values;  // as ORA-00096 lists them
};
const Settable kSettable[] = {
    {"resource_limit", "TRUE, FALSE"},
};

}  // namespace

bool setSystemParameter(sqlite3* db, const std::vector<std::string>& words) {
  // SET name = value [COMMENT = '...'] [SCOPE = ...] [SID = ...]
  if (words.size() < 4 || values::asciiUpperText(words[0]) != "SET" || words[2] != "=") return false;
  std::string name = values::asciiUpperText(words[1]);
  for (auto& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  for (const auto& p : kSettable) {
    if (name != p.name) continue;
    const std::string value = values::asciiUpperText(words[3]);
    if (value != "TRUE" && value != "FALSE")
      throw OraError(2097, "parameter cannot be modified because specified value is invalid\nORA-00096: invalid "
                           "value " + words[3] + " for parameter " + name + ", must be from among " + p.values);
    WriteTxn txn(db);
    Stmt st(db, "UPDATE dd_parameter SET value = ?1, isdefault = 'FALSE' WHERE name = ?2");
    st.bind(1, value).bind(2, name);
    st.run();
    txn.commit();
    return true;
  }
  return false;
}

}  // namespace tarvik::server
