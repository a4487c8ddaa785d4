// FLASHBACK TABLE ... TO BEFORE DROP and PURGE: a dropped table back from
// the recycle bin, or gone for good.

#include "server/ddl/statements.h"
#include "server/ddl/table_def.h"
#include "server/ddl/table_ops.h"
#include "server/engine/sqlite_util.h"

namespace tarvik::server::ddl {

namespace {

struct BinEntry {
  int64_t objId = 0;
  std::string owner, objectName, originalName, type;
};

std::vector<BinEntry> entries(Context& c, const std::string& sql, std::initializer_list<std::string> values) {
  Stmt st(c.db, "SELECT obj_id, owner, object_name, original_name, type FROM dd_recyclebin " + sql);
  int i = 1;
  for (const auto& v : values) st.bind(i++, v);
  std::vector<BinEntry> out;
  while (st.step()) out.push_back({st.getInt(0), st.getText(1), st.getText(2), st.getText(3), st.getText(4)});
  return out;
}

// The bin entry a name means: "BIN$..." itself, or the newest (FLASHBACK)
// or oldest (PURGE) version of an original name.
std::optional<BinEntry> findEntry(Context& c, const QualifiedName& q, const std::string& type, bool newest) {
  std::string order = newest ? "DESC" : "ASC";
  auto found = entries(c, "WHERE owner = ?1 AND type = ?2 AND (object_name = ?3 OR original_name = ?3) ORDER BY "
                          "droptime " + order + ", obj_id " + order + " LIMIT 1",
                       {q.owner, type, q.name});
  if (found.empty()) return std::nullopt;
  return found[0];
}

void purgeEntry(Context& c, const BinEntry& e) {
  auto obj = c.catalog.findObjectById(e.objId);
  if (e.type == "TABLE" && obj) {
    purgeTable(c, *obj);
  } else if (obj) {
    c.catalog.dropObject(obj->id);
    exec(c, "DELETE FROM dd_index WHERE owner = ?1 AND index_name = ?2", {e.owner, e.objectName});
    exec(c, "DELETE FROM dd_ind_column WHERE index_owner = ?1 AND index_name = ?2", {e.owner, e.objectName});
    exec(c, "DELETE FROM dd_trigger WHERE owner = ?1 AND trigger_name = ?2", {e.owner, e.objectName});
  }
  exec(c, "DELETE FROM dd_recyclebin WHERE obj_id = ?1", {std::to_string(e.objId)});
}

void purgeAll(Context& c, const std::vector<BinEntry>& all) {
  Atomic txn(c.db);
  for (const auto& e : all) purgeEntry(c, e);
  txn.commit();
}

}  // namespace

std::unique_ptr<Flashback> parseFlashback(DdlParser& p) {
  auto s = std::make_unique<Flashback>();
  p.expectWord("TABLE");
  s->table = p.name();
  p.expectWord("TO");
  p.expectWord("BEFORE");
  p.expectWord("DROP");
  if (p.acceptWord("RENAME")) {
    p.expectWord("TO");
    s->newName = p.p.parseName();
  }
  p.end();
  return s;
}

void execute(Context& c, const Flashback& s) {
  auto e = findEntry(c, s.table, "TABLE", true);
  if (!e) throw OraError(38305, "object not in RECYCLE BIN");
  c.requireFor(e->owner, "", "FLASHBACK ANY TABLE");
  std::string newName = s.newName.empty() ? e->originalName : s.newName;
  if (c.catalog.findObject(e->owner, newName)) throw OraError(38312, "original name is used by an existing object");
  auto obj = c.catalog.findObjectById(e->objId);
  if (!obj) throw OraError(38305, "object not in RECYCLE BIN");
  Atomic txn(c.db);
  renameTableRows(c, *obj, newName);
  exec(c, "UPDATE dd_table SET dropped = 'NO' WHERE obj_id = ?1", {std::to_string(obj->id)});
  if (auto back = c.catalog.findObjectById(obj->id)) {
    dropTableIndexes(c, *back);  // those it kept in the bin, under their old names
    createTableIndexes(c, *back);
  }
  // Dependent indexes and triggers come back under their bin names, as in Oracle.
  exec(c, "DELETE FROM dd_recyclebin WHERE base_object = ?1", {std::to_string(obj->id)});
  c.touch(obj->id);
  txn.commit();
}

std::unique_ptr<Purge> parsePurge(DdlParser& p) {
  auto s = std::make_unique<Purge>();
  if (p.acceptWord("RECYCLEBIN")) s->what = Purge::What::RecycleBin;
  else if (p.acceptWord("DBA_RECYCLEBIN")) s->what = Purge::What::DbaRecycleBin;
  else if (p.acceptWord("TABLE")) s->what = Purge::What::Table;
  else if (p.acceptWord("INDEX")) s->what = Purge::What::Index;
  else p.fail(905, "missing keyword");
  if (s->what == Purge::What::Table || s->what == Purge::What::Index) s->object = p.name();
  p.end();
  return s;
}

void execute(Context& c, const Purge& s) {
  switch (s.what) {
    case Purge::What::RecycleBin:
      return purgeAll(c, entries(c, "WHERE owner = ?1 AND type = 'TABLE'", {c.user}));
    case Purge::What::DbaRecycleBin:
      if (!security::mayReadCatalog(c.privs()) || !c.has("DROP ANY TABLE"))
        throw OraError(1031, "insufficient privileges");
      return purgeAll(c, entries(c, "WHERE type = 'TABLE'", {}));
    case Purge::What::Table:
    case Purge::What::Index: {
      bool table = s.what == Purge::What::Table;
      auto e = findEntry(c, s.object, table ? "TABLE" : "INDEX", false);
      if (!e) throw OraError(38307, "object not in RECYCLE BIN");
      c.requireFor(e->owner, "", table ? "DROP ANY TABLE" : "DROP ANY INDEX");
      return purgeAll(c, {*e});
    }
  }
}

}  // namespace tarvik::server::ddl
