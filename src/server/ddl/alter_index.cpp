// ALTER INDEX: RENAME TO, REBUILD [PARTITION] with new attributes, and the
// attributes that change without a rebuild.

#include "server/ddl/statements.h"
#include "server/ddl/table_def.h"
#include "server/engine/sqlite_util.h"

namespace tarvik::server::ddl {

namespace {

void renameIndex(Context& c, const ObjectInfo& obj, const AlterIndex& s) {
  const QualifiedName& ix = s.index;
  if (c.catalog.findObject(ix.owner, s.newName, objectNamespace("INDEX")))
    throw OraError(955, "name is already used by an existing object");
  // A key's unique SQLite index bears the constraint's name, which stays.
  bool keyName = exists(c, "SELECT 1 FROM dd_constraint WHERE owner = ?1 AND constraint_name = ?2 AND index_name = ?2",
                        {ix.owner, ix.name});
  if (!keyName) dropSqliteIndex(c, ix.owner, ix.name);
  exec(c, "UPDATE \"SYS.OBJ$\" SET NAME = ?1 WHERE \"OWNER#\" = ?2 AND NAME = ?3 AND TYPE LIKE 'INDEX%'",
       {s.newName, std::to_string(obj.ownerId), ix.name});
  for (const char* sql : {"UPDATE dd_index SET index_name = ?1 WHERE owner = ?2 AND index_name = ?3",
                          "UPDATE dd_ind_column SET index_name = ?1 WHERE index_owner = ?2 AND index_name = ?3",
                          "UPDATE dd_constraint SET index_name = ?1 WHERE index_owner = ?2 AND index_name = ?3",
                          "UPDATE dd_partition SET object_name = ?1 WHERE owner = ?2 AND object_name = ?3 AND "
                          "object_type = 'INDEX'",
                          "UPDATE dd_part_object SET name = ?1 WHERE owner = ?2 AND name = ?3 AND object_type = 'INDEX'",
                          "UPDATE dd_part_key SET name = ?1 WHERE owner = ?2 AND name = ?3 AND object_type = 'INDEX'"})
    exec(c, sql, {s.newName, ix.owner, ix.name});
  if (keyName) return;
  Stmt t(c.db, "SELECT table_owner, table_name FROM dd_index WHERE owner = ?1 AND index_name = ?2 AND "
               "table_type = 'TABLE'");
  t.bind(1, ix.owner).bind(2, s.newName);
  if (!t.step()) return;
  if (auto tobj = c.catalog.findObject(t.getText(0), t.getText(1))) createSqliteIndex(c, *tobj, ix.owner, s.newName, nullptr);
}

// REBUILD REVERSE / NOREVERSE: the index's type says whether its keys are
// stored reversed.
void reverseKeys(Context& c, const ObjectInfo& obj, bool reverse) {
  auto type = texts(c, "SELECT index_type FROM dd_index WHERE obj_id = ?1", {std::to_string(obj.id)});
  if (type.empty()) return;
  std::string t = type[0];
  if (t.find("BITMAP") != std::string::npos) {
    if (reverse) throw OraError(28605, "bitmap indexes cannot be reversed");
    return;
  }
  if (t.size() > 4 && t.compare(t.size() - 4, 4, "/REV") == 0) t.resize(t.size() - 4);
  if (t != "NORMAL" && t != "FUNCTION-BASED NORMAL") return;
  exec(c, "UPDATE dd_index SET index_type = ?1 WHERE obj_id = ?2", {reverse ? t + "/REV" : t, std::to_string(obj.id)});
}

void changeAttributes(Context& c, const ObjectInfo& obj, const AlterIndex& s) {
  const QualifiedName& ix = s.index;
  const Storage& st = s.storage;
  bool partitioned = exists(c, "SELECT 1 FROM dd_index WHERE owner = ?1 AND index_name = ?2 AND partitioned = 'YES'",
                            {ix.owner, ix.name});
  if (!s.rebuild) {
    if (!s.any || st.pctFree || st.tablespace) throw OraError(2243, "invalid ALTER INDEX or ALTER MATERIALIZED VIEW option");
    if (st.initial) throw OraError(2203, "INITIAL storage options not allowed");
  }
  if (st.tablespace && !exists(c, "SELECT 1 FROM dd_tablespace WHERE tablespace_name = ?1", {*st.tablespace}))
    throw OraError(959, "tablespace '" + *st.tablespace + "' does not exist");
  if (!s.partition.empty()) {
    if (!exists(c, "SELECT 1 FROM dd_partition WHERE owner = ?1 AND object_name = ?2 AND object_type = 'INDEX' AND "
                   "partition_name = ?3 AND subpartition_name IS NULL",
                {ix.owner, ix.name, s.partition}))
      throw OraError(2149, "Specified partition does not exist");
    Storage part = st;
    part.pctUsed.reset();
    storeStorage(c.db, "dd_partition", "owner = ? AND object_name = ? AND object_type = 'INDEX' AND partition_name = ?",
                 {ix.owner, ix.name, s.partition}, part);
    return;
  }
  if (s.rebuild && partitioned) throw OraError(14086, "a partitioned index may not be rebuilt as a whole");
  storeStorage(c.db, "dd_index", "obj_id = ?", {std::to_string(obj.id)}, st);
  if (s.reverse) reverseKeys(c, obj, *s.reverse);
}

}  // namespace

std::unique_ptr<AlterIndex> parseAlterIndex(DdlParser& p) {
  auto s = std::make_unique<AlterIndex>();
  s->index = p.name("index");
  if (p.acceptWord("RENAME")) {
    p.expectWord("TO");
    auto parts = p.p.parseQualifiedName("index");
    if (parts.size() > 1) p.fail(14047, "ALTER TABLE|INDEX RENAME may not be combined with other operations");
    s->newName = parts[0];
    p.end();
    return s;
  }
  s->rebuild = p.acceptWord("REBUILD");
  if (s->rebuild && p.acceptWord("PARTITION")) s->partition = p.p.parseName();
  for (;;) {
    if (p.peekWord("REVERSE") || p.peekWord("NOREVERSE")) {
      if (!s->rebuild || !s->partition.empty()) p.fail(14125, "REVERSE/NOREVERSE may not be specified in this context");
      if (s->reverse) p.fail(14122, "only one REVERSE or NOREVERSE clause may be specified");
      s->reverse = p.acceptWord("REVERSE") || !p.acceptWord("NOREVERSE");
    } else if ((p.peekWord("MONITORING") || p.peekWord("NOMONITORING")) && p.peekWord("USAGE", 1)) {
      p.p.next();
      p.p.next();
    } else if (!p.storageClause(s->storage) && !p.acceptWord("UNUSABLE") && !p.acceptWord("COALESCE")) {
      break;
    }
    s->any = true;
  }
  p.end();
  return s;
}

void execute(Context& c, const AlterIndex& s) {
  const QualifiedName& ix = s.index;
  auto obj = c.catalog.findObject(ix.owner, ix.name, objectNamespace("INDEX"));
  if (!obj) throw OraError(1418, "specified index does not exist");
  requireOnIndex(c, ix, "ALTER ANY INDEX");
  Atomic txn(c.db);
  if (!s.newName.empty()) renameIndex(c, *obj, s);
  else changeAttributes(c, *obj, s);
  c.touch(obj->id);
  txn.commit();
}

}  // namespace tarvik::server::ddl
