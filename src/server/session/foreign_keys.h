#pragma once
// A table's foreign keys as a DML statement checks, claims and cascades
// them, shared with the lookups' cache.

#include <sqlite3.h>

#include <memory>
#include <string>
#include <vector>

#include "server/api.h"
#include "server/session/dml_rows.h"

namespace tarvik::server {

namespace dml {

// An enabled foreign key: the child's columns refer to the parent's key,
// position by position.
struct ForeignKey {
  std::string owner, name;
  ObjectInfo child, parent;
  std::vector<std::string> childCols, parentCols;
  std::string rule;  // NO ACTION, CASCADE, SET NULL
};
// A table's foreign keys as read from the dictionary, never changed after:
// the lookups' cache and the statements that use them share one list.
using SharedForeignKeys = std::shared_ptr<const std::vector<ForeignKey>>;

// Keys of parent rows a statement removes or changes: per foreign key that
// refers to the table, the keys that go away.
struct ParentKeys {
  std::vector<ForeignKey> keys;
  std::vector<Rows> removed;
};

// Constraints live in the dictionary; an engine without it has none.
bool haveConstraints(sqlite3* db);

}  // namespace dml

}  // namespace tarvik::server
