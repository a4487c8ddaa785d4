#pragma once
// Where a partitioned table's rows live. All rows stay in the table's one
// SQLite table; a row's partition (and subpartition) follows from its key
// and the bounds in the dictionary, so a row is always in exactly one of
// them and no stored mark can go stale. A partition's rows are those its
// condition over the key selects (served by an index on the key).

#include <optional>
#include <string>
#include <vector>

#include "server/engine/catalog.h"
#include "server/session/dml_rows.h"

namespace tarvik::server {
class ServerSession;
}

namespace tarvik::server::ddl {

// One bound value of a partition: a value, or MAXVALUE, DEFAULT, NULL.
struct PartBound {
  enum class Kind { Value, Max, Default, Null };
  Kind kind = Kind::Value;
  dml::Cell cell;
};

struct PartNode {
  std::string name;
  // RANGE: one tuple, the bound (VALUES LESS THAN); LIST: one value per tuple
  std::vector<std::vector<PartBound>> bounds;
  std::vector<PartNode> subs;
};

struct PartScheme {
  std::string type, subType;            // RANGE, LIST, HASH; subType NONE without subpartitions
  std::vector<size_t> keys, subKeys;    // positions in the table's columns
  std::vector<ColumnInfo> columns;      // the table's
  std::vector<PartNode> parts;
  bool rowMovement = false;
};

// The table's partitioning, or nothing when it is not partitioned.
std::optional<PartScheme> partitionScheme(ServerSession& s, const ObjectInfo& table);

// The partition (and subpartition, -1 without) a row's values fall in;
// part -1 when none takes it.
struct PartPlace {
  int part = -1;
  int sub = -1;
};
PartPlace placeRow(const PartScheme& scheme, const dml::Row& row, size_t first);

// The SQLite condition over the table's bare columns for one partition, or
// one subpartition of it (sub >= 0).
std::string partitionCondition(const PartScheme& scheme, size_t part, int sub = -1);

// A bound list as typed (a RANGE bound, or the values of a LIST
// partition) evaluated for the key (`sub`: the subpartitioning key).
std::vector<std::vector<PartBound>> evaluateBounds(ServerSession& s, const PartScheme& scheme, const std::string& text,
                                                  bool sub);
// RANGE bounds in order, MAXVALUE above every value.
int compareRangeBounds(const std::vector<PartBound>& a, const std::vector<PartBound>& b);
// Two LIST values alike (NULL matches NULL, DEFAULT matches DEFAULT).
bool sameListValue(const PartBound& a, const PartBound& b);
// The items of a bound list as typed: "10, MAXVALUE" gives two.
std::vector<std::string> boundItems(const std::string& text);

// Finds a partition or subpartition by name: ORA-02149 when there is none.
PartPlace findPartition(const PartScheme& scheme, const std::string& name, bool sub);

// Every row of the table falls into a partition (ORA-14400 otherwise):
// for rows written past the DML (CREATE TABLE ... AS SELECT).
void checkRowsPlaced(ServerSession& s, const ObjectInfo& table);

// Registers the engine's seam and the hash function SQLite conditions use.
void registerPartitionRouting();

}  // namespace tarvik::server::ddl
