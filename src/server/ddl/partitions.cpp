// Partitions of tables and indexes in the dictionary.

#include "server/ddl/table_def.h"
#include "server/engine/sqlite_util.h"

namespace tarvik::server::ddl {

namespace {

void storeKey(Context& c, const std::string& owner, const std::string& name, const std::string& objectType,
              const std::vector<std::string>& cols, int sub) {
  int pos = 1;
  for (const auto& col : cols) {
    Stmt k(c.db, "INSERT INTO dd_part_key VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
    k.bind(1, owner).bind(2, name).bind(3, objectType).bind(4, col).bind(5, pos++).bind(6, sub);
    k.run();
  }
}

struct PartitionRow {
  std::string owner, object, objectType;
  Storage defaults;  // the object's own attributes, which partitions inherit
};

// One partition (no parent) or subpartition, with its own object.
void storePartition(Context& c, const PartitionRow& r, const PartitionDef& d, const std::string* parent, int pos,
                    int subpos) {
  const bool index = r.objectType == "INDEX";
  Storage storage = r.defaults.over(d.storage);
  std::string ts = storage.tablespace.value_or("");
  Stmt x(c.db, std::string("INSERT INTO dd_partition (owner, object_name, object_type, partition_name, "
               "subpartition_name, position, subposition, high_value, tablespace_name, pct_free, pct_used, ini_trans, "
               "max_trans, initial_extent, next_extent, min_extents, max_extents, pct_increase, freelists, "
               "freelist_groups, buffer_pool, logging, compression) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, 10, ") +
               (index ? "NULL, 2" : "40, 1") +
               ", 255, 65536, 1048576, 1, 2147483645, NULL, 1, 1, 'DEFAULT', 'YES', 'DISABLED')");
  x.bind(1, r.owner).bind(2, r.object).bind(3, r.objectType).bind(4, parent ? *parent : d.name);
  if (parent) x.bind(5, d.name).bind(6, pos).bind(7, subpos);
  else x.bindNull(5).bind(6, pos).bindNull(7);
  if (d.highValue.empty()) x.bindNull(8); else x.bind(8, d.highValue);
  if (ts.empty()) x.bindNull(9); else x.bind(9, ts);
  x.run();
  std::string where = parent ? "owner = ? AND object_name = ? AND partition_name = ? AND subpartition_name = ?"
                             : "owner = ? AND object_name = ? AND partition_name = ? AND subpartition_name IS NULL";
  std::vector<std::string> vals{r.owner, r.object, parent ? *parent : d.name};
  if (parent) vals.push_back(d.name);
  Storage s = storage;
  s.tablespace.reset();
  if (index) s.pctUsed.reset();
  storeStorage(c.db, "dd_partition", where, vals, s);
  c.catalog.createObject(r.owner, r.object, r.objectType + (parent ? " SUBPARTITION" : " PARTITION"), {}, d.name);
}

}  // namespace

void namePartitions(Context& c, PartitioningDef& part) {
  for (auto& p : part.partitions)
    if (p.name.empty()) p.name = c.systemName("SYS_P");
}

void storePartitions(Context& c, const std::string& owner, const std::string& name, const std::string& objectType,
                     const PartitioningDef& part, const Storage& defaults) {
  Stmt po(c.db, "INSERT INTO dd_part_object (owner, name, object_type, partitioning_type, subpartitioning_type, "
                "def_subpartition_count, locality, alignment, def_tablespace_name) VALUES (?1, ?2, ?3, ?4, ?5, ?6, "
                "?7, ?8, ?9)");
  po.bind(1, owner).bind(2, name).bind(3, objectType).bind(4, part.type).bind(5, part.subType);
  po.bind(6, part.subCount);
  if (objectType == "INDEX") po.bind(7, "GLOBAL").bind(8, "PREFIXED"); else po.bindNull(7).bindNull(8);
  if (defaults.tablespace) po.bind(9, *defaults.tablespace); else po.bindNull(9);
  po.run();
  storeKey(c, owner, name, objectType, part.columns, 0);
  storeKey(c, owner, name, objectType, part.subColumns, 1);
  int pos = 1;
  for (const auto& p : part.partitions) storeOnePartition(c, owner, name, objectType, defaults, p, pos++, part.subCount);
}

void storeOnePartition(Context& c, const std::string& owner, const std::string& name, const std::string& objectType,
                       const Storage& defaults, const PartitionDef& p, int pos, int64_t subCount) {
  const PartitionRow row{owner, name, objectType, defaults};
  storePartition(c, row, p, nullptr, pos, 0);
  int subpos = 1;
  if (p.subpartitions.empty() && subCount > 0) {
    for (int64_t i = 0; i < subCount; ++i) {
      PartitionDef sub{c.systemName("SYS_SUBP"), "", p.storage, {}};
      storePartition(c, row, sub, &p.name, pos, subpos++);
    }
  }
  for (const auto& sub : p.subpartitions) storePartition(c, row, sub, &p.name, pos, subpos++);
}

void indexPartitionKey(Context& c, const ObjectInfo& table) {
  if (table.store.empty()) return;
  auto type = texts(c, "SELECT partitioning_type FROM dd_part_object WHERE owner = ?1 AND name = ?2 AND "
                       "object_type = 'TABLE'", {table.owner, table.name});
  if (type.empty() || type[0] == "HASH") return;
  auto cols = texts(c, "SELECT column_name FROM dd_part_key WHERE owner = ?1 AND name = ?2 AND object_type = "
                       "'TABLE' AND sub = 0 ORDER BY column_position", {table.owner, table.name});
  if (cols.empty()) return;
  std::string list;
  for (const auto& col : cols) list += (list.empty() ? "" : ", ") + quoteStore(col);
  execSql(c.db, "CREATE INDEX IF NOT EXISTS " + quoteIdent(partitionKeyIndex(table.store)) + " ON " +
                    quoteIdent(table.store) + " (" + list + ")");
}

std::string partitionKeyIndex(const std::string& store) { return store + "\"$KEY"; }

}  // namespace tarvik::server::ddl
