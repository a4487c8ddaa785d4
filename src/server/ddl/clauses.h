#pragma once
// The clauses many DDL statements share, as the parser reads them: names,
// physical attributes, column and constraint definitions, partitioning.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tarvik::server::ddl {

// [owner.]name; the owner defaults to the current schema.
struct QualifiedName {
  std::string owner;
  std::string name;
  bool ownerGiven = false;
};

// Physical attributes as given; unset ones take the defaults of the kind.
struct Storage {
  std::optional<std::string> tablespace;
  std::optional<int64_t> pctFree, pctUsed, iniTrans, maxTrans;
  std::optional<int64_t> initial, next, minExtents, maxExtents, pctIncrease, freelists, freelistGroups;
  std::optional<std::string> bufferPool;
  std::optional<bool> logging, compress, cache, rowDependencies;
  std::optional<std::string> degree;
  bool any() const;
  // These attributes with `more`'s given ones in their place.
  Storage over(const Storage& more) const;
};

// The words between CREATE and the object kind.
struct CreateOptions {
  bool orReplace = false;
  bool isPublic = false;
  bool globalTemporary = false;
  bool unique = false;
  bool bitmap = false;
  bool force = false;
  bool shared = false;
  std::string tablespaceKind;  // "", TEMPORARY, UNDO
  bool bigfile = false;
};

enum class ConstraintType : char { Primary = 'P', Unique = 'U', Foreign = 'R', Check = 'C' };

struct ConstraintDef {
  std::string name;  // empty: a system name is given
  ConstraintType type = ConstraintType::Check;
  std::vector<std::string> columns;
  std::string condition;  // CHECK text as typed
  std::string refOwner, refTable;
  std::vector<std::string> refColumns;
  std::string deleteRule = "NO ACTION";
  bool enabled = true;
  bool deferrable = false;
  bool deferred = false;
  bool validated = true;
  bool rely = false;
  bool notNull = false;  // a NOT NULL column constraint
  Storage indexStorage;
};

struct PartitionDef {
  std::string name;  // empty: a system name is given when it is stored
  std::string highValue;  // text as typed
  Storage storage;
  std::vector<PartitionDef> subpartitions;
};

struct PartitioningDef {
  std::string type;  // RANGE, LIST, HASH
  std::vector<std::string> columns;
  std::string subType = "NONE";
  std::vector<std::string> subColumns;
  int64_t subCount = 0;
  std::vector<PartitionDef> partitions;
};

struct IndexColumn {
  std::string name;  // column name, or SYS_NCnnnnn$ for an expression
  bool descending = false;
  std::string expression;
};

}  // namespace tarvik::server::ddl
