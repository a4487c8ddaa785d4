#include <sqlite3.h>

#include <map>

#include "server/api.h"
#include "server/dictionary/dictionary.h"
#include "server/dictionary/view_families.h"
#include "server/engine/catalog.h"
#include "server/engine/sqlite_util.h"
#include "server/sql/parser.h"

// Every dictionary view is a SQLite view "dd_v_<NAME>" with Oracle's column
// names, published as the SYS view <NAME> of the core catalog (V$X as
// SYS.V_$X) with a public synonym, as Oracle publishes its own.

namespace tarvik::server::dictionary {

std::vector<ViewColumn> parseColumns(const char* spec) {
  std::vector<ViewColumn> out;
  std::string s(spec);
  size_t i = 0;
  while (i < s.size()) {
    int depth = 0;
    size_t j = i;
    while (j < s.size() && !(s[j] == ',' && depth == 0)) {
      if (s[j] == '(') ++depth;
      if (s[j] == ')') --depth;
      ++j;
    }
    std::string item = s.substr(i, j - i);
    item = item.substr(item.find_first_not_of(' '));
    size_t sp = item.find(' ');
    out.push_back({item.substr(0, sp), item.substr(sp + 1)});
    i = j + 1;
  }
  return out;
}

namespace {

std::string columnList(const std::vector<ViewColumn>& cols) {
  std::string r;
  for (const auto& c : cols) {
    if (!r.empty()) r += ", ";
    r += quoteIdent(c.name);
  }
  return r;
}

struct Built {
  ViewDef def;
  std::string innerName;  // the SQLite view with Oracle's column names
  std::string createSql;
  bool published = true;
};

void addView(std::vector<Built>& out, const std::string& name, ViewAccess access, std::vector<ViewColumn> cols,
             const std::string& select, bool published = true) {
  Built b;
  b.def.name = name;
  b.def.sqliteName = Catalog::storeName("SYS", objectNameOf(name));
  b.def.access = access;
  b.def.columns = std::move(cols);
  b.innerName = "dd_v_" + name;
  b.createSql = "CREATE VIEW IF NOT EXISTS " + quoteIdent(b.innerName) + " (" + columnList(b.def.columns) +
                ") AS " + select;
  b.published = published;
  out.push_back(std::move(b));
}

std::vector<Built> buildAll() {
  std::vector<Built> out;
  std::vector<Family> families = schemaFamilies();
  families.insert(families.end(), schedulerFamilies().begin(), schedulerFamilies().end());
  for (const auto& f : families) {
    auto cols = parseColumns(f.columns);
    // The rows of the DBA_ form; the three forms select from it.
    std::string base = std::string("FAMILY_") + f.suffix;
    addView(out, base, ViewAccess::Catalog, cols, f.body, false);
    std::string from = " FROM " + quoteIdent("dd_v_" + base);
    if (f.forms & kDba) addView(out, std::string("DBA_") + f.suffix, ViewAccess::Catalog, cols, "SELECT *" + from);
    if (f.forms & kAll) {
      std::string cond = f.allCondition && *f.allCondition ? f.allCondition : "1";
      addView(out, std::string("ALL_") + f.suffix, ViewAccess::Public, cols, "SELECT *" + from + " WHERE " + cond);
    }
    if (f.forms & kUser) {
      std::string owner = f.ownerColumn ? f.ownerColumn : "";
      std::string cond = f.userCondition ? f.userCondition : quoteIdent(owner) + " = dd_user()";
      std::vector<ViewColumn> ucols;
      for (const auto& c : cols)
        if ((f.keepOwnerInUser || c.name != owner) && !(f.userDrops && c.name == f.userDrops)) ucols.push_back(c);
      addView(out, std::string("USER_") + f.suffix, ViewAccess::Public, ucols,
              "SELECT " + columnList(ucols) + from + " WHERE " + cond);
    }
  }
  for (const auto* list : {&securityViews(), &dynamicViews(), &monitorViews(), &logViews()})
    for (const auto& s : *list) addView(out, s.name, s.access, parseColumns(s.columns), s.body);
  return out;
}

const std::vector<Built>& built() {
  static const std::vector<Built> all = buildAll();
  return all;
}

ColumnInfo columnInfoOf(const ViewColumn& c) {
  sql::Parser p(c.type);
  ColumnInfo info = columnFromType(p.parseType());
  info.name = c.name;
  return info;
}

}  // namespace

const std::vector<ViewDef>& allViews() {
  static const std::vector<ViewDef> defs = [] {
    std::vector<ViewDef> r;
    for (const auto& b : built())
      if (b.published) r.push_back(b.def);
    return r;
  }();
  return defs;
}

std::string objectNameOf(const std::string& name) {
  return name.rfind("V$", 0) == 0 ? "V_$" + name.substr(2) : name;
}

const ViewDef* findView(std::string_view name) {
  static const std::map<std::string, const ViewDef*, std::less<>> index = [] {
    std::map<std::string, const ViewDef*, std::less<>> m;
    for (const auto& d : allViews()) m[d.name] = &d;
    return m;
  }();
  std::string key(name);
  if (key.rfind("V_$", 0) == 0) key = "V$" + key.substr(3);
  auto it = index.find(key);
  return it == index.end() ? nullptr : it->second;
}

// The engine's own SYS.OBJ$ and SYS.USER$, readable by catalog readers.
void publishCoreTables(Catalog& catalog) {
  struct Core {
    const char* name;
    std::vector<std::pair<const char*, const char*>> cols;
  };
  for (const Core& t : {Core{"OBJ$", {{"OBJ#", "NUMBER"}, {"OWNER#", "NUMBER"}, {"NAME", "VARCHAR2(30)"},
                                      {"SUBNAME", "VARCHAR2(30)"}, {"STATUS", "VARCHAR2(7)"}}},
                        Core{"USER$", {{"USER#", "NUMBER"}, {"NAME", "VARCHAR2(30)"}}}}) {
    if (catalog.findObject("SYS", t.name)) continue;
    int64_t id = catalog.createObject("SYS", t.name, "TABLE", Catalog::storeName("SYS", t.name));
    std::vector<ColumnInfo> cols;
    for (const auto& [n, type] : t.cols) cols.push_back(columnInfoOf({n, type}));
    for (size_t i = 0; i < cols.size(); ++i) cols[i].position = static_cast<int>(i + 1);
    catalog.setColumns(id, cols);
  }
}

void createViews(sqlite3* db) {
  Catalog catalog(db);
  publishCoreTables(catalog);
  for (const auto& b : built()) {
    execSql(db, b.createSql);
    if (!b.published) continue;
    std::string object = objectNameOf(b.def.name);
    if (catalog.findObject("SYS", object)) continue;
    std::vector<ColumnInfo> cols;
    for (const auto& c : b.def.columns) cols.push_back(columnInfoOf(c));
    catalog.createView("SYS", object, "SELECT * FROM " + quoteIdent(b.innerName), cols);
    if (!catalog.findObject("PUBLIC", b.def.name))
      catalog.createSynonym("PUBLIC", b.def.name, SynonymInfo{"SYS", object, ""});
  }
}

}  // namespace tarvik::server::dictionary
