/*
 * Brings dropped tables back with FLASHBACK TABLE ... TO BEFORE DROP and removes them for good
 * with PURGE. Both find their target through dd_recyclebin, whose rows tie an object id to its bin
 * name and its original name. The object itself still exists in the catalog under the bin name, so
 * flashback is a rename plus some repairs, while purge deletes the object and then its bin row.
 */
#include "server/ddl/executors.h"
#include "server/ddl/table_def.h"
#include "server/ddl/table_ops.h"
#include "server/engine/sqlite_util.h"

namespace tarvik::server::ddl {

namespace {

// One dd_recyclebin row. objectName is the name the object has while in the bin, and originalName
// the one it had before the drop.
struct BinEntry {
  int64_t objId = 0;
  std::string owner, objectName, originalName, type;
};

// The bin entry a name means: "BIN$..." itself, or the newest (FLASHBACK)
// or oldest (PURGE) version of an original name.
std::optional<BinEntry> findEntry(Context& c, const QualifiedName& q, const std::string& type, bool newest) {
  // The same table name may be dropped several times, so the drop time decides and the object id
  // settles equal times. If EMP was dropped at 10:00 and again at 11:00, flashback takes the 11:00
  // version and purge the 10:00 one. A bin name given directly matches its own entry.
  Stmt st(c.db, std::string("SELECT obj_id, owner, object_name, original_name, type FROM dd_recyclebin WHERE owner = ?1 "
                            "AND type = ?2 AND (object_name = ?3 OR original_name = ?3) ORDER BY droptime ") +
                    (newest ? "DESC" : "ASC") + ", obj_id " + (newest ? "DESC" : "ASC") + " LIMIT 1");
  st.bind(1, q.owner).bind(2, type).bind(3, q.name);
  if (!st.step()) return std::nullopt;
  return BinEntry{st.getInt(0), st.getText(1), st.getText(2), st.getText(3), st.getText(4)};
}

// The caller supplies the transaction. If the object is no longer in the catalog, only the bin row
// is removed.
void purgeEntry(Context& c, const BinEntry& e) {
  auto obj = c.catalog.findObjectById(e.objId);
  if (e.type == "TABLE" && obj) {
    purgeTable(c, *obj);
  } else if (obj) {
    c.catalog.dropObject(obj->id);
    // The detail rows are found under the bin name, the one they carry while in the bin. Index and
    // trigger entries share this branch, and the deletes that do not fit the type match nothing.
    exec(c, "DELETE FROM dd_index WHERE owner = ?1 AND index_name = ?2", {e.owner, e.objectName});
    exec(c, "DELETE FROM dd_ind_column WHERE index_owner = ?1 AND index_name = ?2", {e.owner, e.objectName});
    exec(c, "DELETE FROM dd_trigger WHERE owner = ?1 AND trigger_name = ?2", {e.owner, e.objectName});
  }
  exec(c, "DELETE FROM dd_recyclebin WHERE obj_id = ?1", {std::to_string(e.objId)});
}

}  // namespace

// Restores the newest dropped version under its original name or the one given with RENAME TO,
// then sets up its unique keys again.
void flashbackTable(Context& c) {
  c.expectWord("TABLE");
  QualifiedName q = c.name();
  c.expectWord("TO");
  c.expectWord("BEFORE");
  c.expectWord("DROP");
  std::string newName;
  if (c.acceptWord("RENAME")) {
    c.expectWord("TO");
    newName = c.p.parseName();
  }
  c.end();
  auto e = findEntry(c, q, "TABLE", true);
  if (!e) throw OraError(38305, "object not in RECYCLE BIN");
  c.requireFor(e->owner, "", "FLASHBACK ANY TABLE");
  if (newName.empty()) newName = e->originalName;
  // The name may have been taken since the drop. RENAME TO is the way round that, as the check
  // then applies to the new name.
  if (c.catalog.findObject(e->owner, newName))
    throw OraError(38312, "original name is used by an existing object");
  auto obj = c.catalog.findObjectById(e->objId);
  if (!obj) throw OraError(38305, "object not in RECYCLE BIN");
  Atomic txn(c.db);
  renameTableRows(c, *obj, newName);
  exec(c, "UPDATE dd_table SET dropped = 'NO' WHERE obj_id = ?1", {std::to_string(obj->id)});
  // Read again because obj still holds the bin name, while the constraint rows are now looked up
  // under the restored one. This therefore has to follow the rename.
  if (auto back = c.catalog.findObjectById(obj->id)) {
    // Only enabled primary and unique keys are enforced again; a disabled key stays as it is.
    Stmt k(c.db, "SELECT constraint_name FROM dd_constraint WHERE owner = ?1 AND table_name = ?2 AND "
                 "constraint_type IN ('P', 'U') AND status = 'ENABLED'");
    k.bind(1, back->owner).bind(2, back->name);
    // The names are gathered first, so that enforceUnique does not change the database while this
    // query is still being stepped.
    std::vector<std::string> keys;
    while (k.step()) keys.push_back(k.getText(0));
    for (const auto& key : keys) {
      std::vector<std::string> cols;
      // The order by position keeps a key on (A, B) from being rebuilt as (B, A).
      Stmt cc(c.db, "SELECT column_name FROM dd_cons_column WHERE owner = ?1 AND constraint_name = ?2 ORDER BY position");
      cc.bind(1, back->owner).bind(2, key);
      while (cc.step()) cols.push_back(cc.getText(0));
      enforceUnique(c, *back, key, cols);
    }
  }
  // Dependent indexes and triggers come back under their bin names, as in Oracle.
  exec(c, "DELETE FROM dd_recyclebin WHERE base_object = ?1", {std::to_string(obj->id)});
  c.touch(obj->id);
  txn.commit();
}

// Has three forms: the user's own bin, the bin of all users, or a single table or index. The first
// two go through the table entries only.
void purge(Context& c) {
  if (c.acceptWord("RECYCLEBIN")) {
    c.end();
    Atomic txn(c.db);
    Stmt st(c.db, "SELECT obj_id, owner, object_name, original_name, type FROM dd_recyclebin WHERE owner = ?1 AND "
                  "type = 'TABLE'");
    st.bind(1, c.user);
    // All entries are read before the first purge, because purgeEntry deletes from the table this
    // query reads.
    std::vector<BinEntry> all;
    while (st.step()) all.push_back({st.getInt(0), st.getText(1), st.getText(2), st.getText(3), st.getText(4)});
    for (const auto& e : all) purgeEntry(c, e);
    txn.commit();
    return;
  }
  if (c.acceptWord("DBA_RECYCLEBIN")) {
    c.end();
    // Emptying every user's bin takes both the right to read the catalog and DROP ANY TABLE.
    if (!security::mayReadCatalog(c.privs()) || !c.has("DROP ANY TABLE")) throw OraError(1031, "insufficient privileges");
    Atomic txn(c.db);
    Stmt st(c.db, "SELECT obj_id, owner, object_name, original_name, type FROM dd_recyclebin WHERE type = 'TABLE'");
    std::vector<BinEntry> all;
    while (st.step()) all.push_back({st.getInt(0), st.getText(1), st.getText(2), st.getText(3), st.getText(4)});
    for (const auto& e : all) purgeEntry(c, e);
    txn.commit();
    return;
  }
  std::string type;
  if (c.acceptWord("TABLE")) type = "TABLE";
  else if (c.acceptWord("INDEX")) type = "INDEX";
  else c.fail(905, "missing keyword");
  QualifiedName q = c.name();
  c.end();
  // The oldest version goes first, the opposite of flashback, so repeated purges of one name work
  // forward from the earliest drop.
  auto e = findEntry(c, q, type, false);
  if (!e) throw OraError(38307, "object not in RECYCLE BIN");
  c.requireFor(e->owner, "", type == "TABLE" ? "DROP ANY TABLE" : "DROP ANY INDEX");
  Atomic txn(c.db);
  purgeEntry(c, *e);
  txn.commit();
}

}  // namespace tarvik::server::ddl
