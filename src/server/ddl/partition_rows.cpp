// Where a partitioned table's rows live: the partition a row's key falls
// in, the condition that selects a partition's rows, and the checks of the
// rows DML writes (see partition_rows.h).

#include "server/ddl/partition_rows.h"

#include <sqlite3.h>

#include <cmath>
#include <cstring>
#include <map>

#include "server/engine/hooks.h"
#include "server/engine/sqlite_util.h"
#include "server/session/change_log.h"
#include "server/session/server_session.h"

namespace tarvik::server::ddl {

using dml::Cell;

namespace {

bool exists(sqlite3* db, const std::string& sql) {
  Stmt st(db, sql);
  return st.step();
}

std::string trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r\n"), e = s.find_last_not_of(" \t\r\n");
  return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

std::string upper(std::string s) {
  for (auto& ch : s) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return s;
}

// The items of a bound list as typed: "10, MAXVALUE", "'A', 'B'".
std::vector<std::string> splitItems(const std::string& text) {
  std::vector<std::string> out;
  std::string cur;
  int depth = 0;
  char quote = 0;
  for (char ch : text) {
    if (quote) {
      if (ch == quote) quote = 0;
    } else if (ch == '\'' || ch == '"') {
      quote = ch;
    } else if (ch == '(') {
      ++depth;
    } else if (ch == ')') {
      --depth;
    } else if (ch == ',' && depth == 0) {
      out.push_back(trim(cur));
      cur.clear();
      continue;
    }
    cur += ch;
  }
  if (!trim(cur).empty() || !out.empty()) out.push_back(trim(cur));
  return out;
}

// Bound values evaluated once per session: the text of each with the type
// of its column, and the cell it stores as.
class BoundCache : public SessionExtension {
 public:
  std::map<std::string, Cell> cells;
};

BoundCache& boundCache(ServerSession& s) {
  static const std::string key = "PARTITION_BOUNDS";
  if (auto* e = dynamic_cast<BoundCache*>(s.extension(key))) return *e;
  return static_cast<BoundCache&>(s.setExtension(key, std::make_unique<BoundCache>()));
}

bool isTimeType(const std::string& type) { return type == "DATE" || type.rfind("TIMESTAMP", 0) == 0; }

// A CHAR key's rows hold blank-padded values: so do its bounds, which then
// compare as Oracle compares CHAR values.
Cell padded(Cell x, const ColumnInfo& col) {
  if (x.type != SQLITE_TEXT || (col.dataType != "CHAR" && col.dataType != "NCHAR")) return x;
  const int64_t width = col.charLength > 0 ? col.charLength : col.length;
  int64_t chars = 0;
  for (unsigned char ch : x.s)
    if ((ch & 0xC0) != 0x80) ++chars;
  if (chars < width) x.s.append(static_cast<size_t>(width - chars), ' ');
  return x;
}

// Evaluates the bound items not yet known, in one query.
struct BoundItem {
  std::string text;
  const ColumnInfo* column;
  PartBound* target;
};

void evaluate(ServerSession& s, std::vector<BoundItem>& items) {
  BoundCache& cache = boundCache(s);
  std::vector<BoundItem*> missing;
  auto keyOf = [](const BoundItem& b) { return b.column->dataType + "\x01" + b.text; };
  for (auto& b : items)
    if (!cache.cells.count(keyOf(b))) missing.push_back(&b);
  for (size_t from = 0; from < missing.size(); from += 500) {
    size_t to = std::min(missing.size(), from + 500);
    std::string list;
    for (size_t i = from; i < to; ++i) {
      const BoundItem& b = *missing[i];
      std::string e = isTimeType(b.column->dataType) ? "CAST(" + b.text + " AS " + b.column->dataType + ")" : b.text;
      list += (list.empty() ? "" : ", ") + e;
    }
    std::vector<Param> params;
    auto cur = s.executeNested("SELECT " + list + " FROM DUAL", params);
    std::vector<Value> row;
    if (!cur->fetch(row)) continue;
    for (size_t i = from; i < to && i - from < row.size(); ++i)
      cache.cells[keyOf(*missing[i])] = padded(dml::cellOf(row[i - from], *missing[i]->column), *missing[i]->column);
  }
  for (auto& b : items) b.target->cell = cache.cells[keyOf(b)];
}

// Reads a bound list into `node`: RANGE one tuple, LIST a tuple per value.
void readBounds(const std::string& text, bool list, const std::vector<const ColumnInfo*>& cols, PartNode& node,
                std::vector<std::pair<size_t, size_t>>& pending, std::vector<std::string>& texts) {
  std::vector<std::string> items = splitItems(text);
  if (!list) node.bounds.emplace_back();
  for (size_t i = 0; i < items.size(); ++i) {
    if (list) node.bounds.emplace_back();
    PartBound b;
    const std::string word = upper(items[i]);
    if (word == "MAXVALUE") b.kind = PartBound::Kind::Max;
    else if (word == "DEFAULT") b.kind = PartBound::Kind::Default;
    else if (word == "NULL") b.kind = PartBound::Kind::Null;
    node.bounds.back().push_back(b);
    if (b.kind == PartBound::Kind::Value && (list ? !cols.empty() : i < cols.size())) {
      pending.emplace_back(node.bounds.size() - 1, node.bounds.back().size() - 1);
      texts.push_back(items[i]);
    }
  }
}

// SQLite's order of values: NULL, numbers, text, blobs.
int rankOf(const Cell& c) {
  switch (c.type) {
    case SQLITE_NULL: return 0;
    case SQLITE_INTEGER:
    case SQLITE_FLOAT: return 1;
    case SQLITE_TEXT: return 2;
    default: return 3;
  }
}

int compareCells(const Cell& a, const Cell& b) {
  int ra = rankOf(a), rb = rankOf(b);
  if (ra != rb) return ra < rb ? -1 : 1;
  if (ra == 0) return 0;
  if (ra == 1) {
    if (a.type == SQLITE_INTEGER && b.type == SQLITE_INTEGER) return a.i < b.i ? -1 : a.i > b.i ? 1 : 0;
    double x = a.type == SQLITE_INTEGER ? static_cast<double>(a.i) : a.d;
    double y = b.type == SQLITE_INTEGER ? static_cast<double>(b.i) : b.d;
    return x < y ? -1 : x > y ? 1 : 0;
  }
  int c = std::memcmp(a.s.data(), b.s.data(), std::min(a.s.size(), b.s.size()));
  if (c) return c < 0 ? -1 : 1;
  return a.s.size() < b.s.size() ? -1 : a.s.size() > b.s.size() ? 1 : 0;
}

// A key below a RANGE bound: NULL sorts above every value and below MAXVALUE.
bool belowBound(const std::vector<const Cell*>& key, const std::vector<PartBound>& bound) {
  for (size_t j = 0; j < key.size() && j < bound.size(); ++j) {
    if (bound[j].kind == PartBound::Kind::Max) return true;
    if (key[j]->type == SQLITE_NULL) return false;
    int c = compareCells(*key[j], bound[j].cell);
    if (c != 0) return c < 0;
  }
  return false;
}

// The hash of a key, alike for a row's cells and SQLite's values.
struct KeyHash {
  uint64_t h = 1469598103934665603ull;
  void bytes(const void* p, size_t n) {
    const auto* b = static_cast<const unsigned char*>(p);
    for (size_t i = 0; i < n; ++i) {
      h ^= b[i];
      h *= 1099511628211ull;
    }
  }
  void add(int type, int64_t i, double d, const std::string& s) {
    if (type == SQLITE_FLOAT && std::floor(d) == d && std::fabs(d) < 9.2e18) {
      type = SQLITE_INTEGER;
      i = static_cast<int64_t>(d);
    }
    unsigned char tag = static_cast<unsigned char>(type);
    bytes(&tag, 1);
    if (type == SQLITE_INTEGER) bytes(&i, sizeof i);
    else if (type == SQLITE_FLOAT) bytes(&d, sizeof d);
    else if (type != SQLITE_NULL) bytes(s.data(), s.size());
  }
};

// Linear hashing over n partitions: adding one splits a single partition.
size_t hashBucket(uint64_t h, size_t n) {
  size_t k = 1;
  while (k < n) k <<= 1;
  size_t b = static_cast<size_t>(h & (k - 1));
  if (b >= n) b = static_cast<size_t>(h & ((k >> 1) - 1));
  return b;
}

int placeAmong(const std::string& type, const std::vector<PartNode>& nodes, const std::vector<const Cell*>& key) {
  if (nodes.empty()) return -1;
  if (type == "HASH") {
    KeyHash kh;
    for (const Cell* c : key) kh.add(c->type, c->i, c->d, c->s);
    return static_cast<int>(hashBucket(kh.h, nodes.size()));
  }
  if (type == "RANGE") {
    for (size_t i = 0; i < nodes.size(); ++i)
      if (belowBound(key, nodes[i].bounds.empty() ? std::vector<PartBound>{} : nodes[i].bounds[0]))
        return static_cast<int>(i);
    return -1;
  }
  int fallback = -1;
  const Cell& k = *key[0];
  for (size_t i = 0; i < nodes.size(); ++i)
    for (const auto& v : nodes[i].bounds) {
      if (v.empty()) continue;
      if (v[0].kind == PartBound::Kind::Default) fallback = static_cast<int>(i);
      else if (v[0].kind == PartBound::Kind::Null ? k.type == SQLITE_NULL
                                                   : k.type != SQLITE_NULL && compareCells(k, v[0].cell) == 0)
        return static_cast<int>(i);
    }
  return fallback;
}

std::string literal(const Cell& c) {
  switch (c.type) {
    case SQLITE_NULL: return "NULL";
    case SQLITE_INTEGER: return std::to_string(c.i);
    case SQLITE_FLOAT: {
      char buf[40];
      std::snprintf(buf, sizeof buf, "%.17g", c.d);
      return buf;
    }
    case SQLITE_TEXT: {
      std::string out = "'";
      for (char ch : c.s) out += ch == '\'' ? std::string("''") : std::string(1, ch);
      return out + "'";
    }
    default: {
      static const char* hex = "0123456789ABCDEF";
      std::string out = "X'";
      for (unsigned char ch : c.s) {
        out += hex[ch >> 4];
        out += hex[ch & 15];
      }
      return out + "'";
    }
  }
}

// key < bound over the columns from j on, as a condition that is never NULL.
std::string belowSql(const std::vector<std::string>& cols, const std::vector<PartBound>& bound, size_t j) {
  if (j >= cols.size() || j >= bound.size()) return "0";
  if (bound[j].kind == PartBound::Kind::Max) return "1";
  const std::string& c = cols[j];
  std::string lit = literal(bound[j].cell);
  if (j + 1 >= cols.size() || j + 1 >= bound.size()) return "(" + c + " IS NOT NULL AND " + c + " < " + lit + ")";
  return "(" + c + " IS NOT NULL AND (" + c + " < " + lit + " OR (" + c + " = " + lit + " AND " +
         belowSql(cols, bound, j + 1) + ")))";
}

std::string conditionAmong(const std::string& type, const std::vector<PartNode>& nodes, size_t i,
                           const std::vector<std::string>& cols) {
  if (type == "HASH") {
    std::string args = std::to_string(nodes.size());
    for (const auto& c : cols) args += ", " + c;
    return "ORA_PART_HASH(" + args + ") = " + std::to_string(i);
  }
  if (type == "RANGE") {
    const std::vector<PartBound> none;
    const auto& upperBound = nodes[i].bounds.empty() ? none : nodes[i].bounds[0];
    const bool finite = !upperBound.empty() && upperBound[0].kind != PartBound::Kind::Max;
    std::string cond;
    if (cols.size() == 1) {
      // one column: plain comparisons, so SQLite ranges over the key's index
      if (finite) cond = cols[0] + " < " + literal(upperBound[0].cell);
      if (i > 0 && !nodes[i - 1].bounds.empty() && !nodes[i - 1].bounds[0].empty()) {
        const auto& lower = nodes[i - 1].bounds[0][0];
        if (lower.kind == PartBound::Kind::Max) return "0";
        std::string ge = cols[0] + " >= " + literal(lower.cell);
        if (!finite) ge = "(" + cols[0] + " IS NULL OR " + ge + ")";
        cond += (cond.empty() ? "" : " AND ") + ge;
      }
      return cond.empty() ? "1" : cond;
    }
    if (finite) cond = cols[0] + " <= " + literal(upperBound[0].cell) + " AND " + belowSql(cols, upperBound, 0);
    if (i > 0 && !nodes[i - 1].bounds.empty()) {
      const auto& lower = nodes[i - 1].bounds[0];
      std::string ge = "NOT " + belowSql(cols, lower, 0);
      if (finite && !lower.empty() && lower[0].kind == PartBound::Kind::Value)
        ge = cols[0] + " >= " + literal(lower[0].cell) + " AND " + ge;
      cond += (cond.empty() ? "" : " AND ") + ge;
    }
    return cond.empty() ? "1" : cond;
  }
  // LIST
  auto valuesOf = [&](const PartNode& n, bool& hasNull, bool& isDefault) {
    std::string lits;
    for (const auto& v : n.bounds) {
      if (v.empty()) continue;
      if (v[0].kind == PartBound::Kind::Null) hasNull = true;
      else if (v[0].kind == PartBound::Kind::Default) isDefault = true;
      else lits += (lits.empty() ? "" : ", ") + literal(v[0].cell);
    }
    return lits;
  };
  bool hasNull = false, isDefault = false;
  std::string own = valuesOf(nodes[i], hasNull, isDefault);
  const std::string& c = cols[0];
  if (isDefault) {
    std::string others;
    bool otherNull = false;
    for (size_t k = 0; k < nodes.size(); ++k) {
      if (k == i) continue;
      bool d = false;
      std::string l = valuesOf(nodes[k], otherNull, d);
      if (!l.empty()) others += (others.empty() ? "" : ", ") + l;
    }
    std::string notListed = others.empty() ? "1" : c + " NOT IN (" + others + ")";
    return otherNull ? "(" + c + " IS NOT NULL AND " + notListed + ")" : "(" + c + " IS NULL OR " + notListed + ")";
  }
  std::string cond = own.empty() ? "" : c + " IN (" + own + ")";
  if (hasNull) cond = cond.empty() ? c + " IS NULL" : "(" + cond + " OR " + c + " IS NULL)";
  return cond.empty() ? "0" : cond;
}

std::vector<const Cell*> keyOf(const dml::Row& row, size_t first, const std::vector<size_t>& keys) {
  std::vector<const Cell*> out;
  out.reserve(keys.size());
  for (size_t k : keys) out.push_back(&row[first + k]);
  return out;
}

void partHash(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (argc < 1) return sqlite3_result_null(ctx);
  int64_t n = sqlite3_value_int64(argv[0]);
  KeyHash kh;
  for (int i = 1; i < argc; ++i) {
    int type = sqlite3_value_type(argv[i]);
    std::string s;
    if (type == SQLITE_TEXT || type == SQLITE_BLOB) {
      const void* p = type == SQLITE_TEXT ? static_cast<const void*>(sqlite3_value_text(argv[i])) : sqlite3_value_blob(argv[i]);
      s.assign(static_cast<const char*>(p), static_cast<size_t>(sqlite3_value_bytes(argv[i])));
    }
    kh.add(type, type == SQLITE_INTEGER ? sqlite3_value_int64(argv[i]) : 0,
           type == SQLITE_FLOAT ? sqlite3_value_double(argv[i]) : 0, s);
  }
  sqlite3_result_int64(ctx, n > 0 ? static_cast<int64_t>(hashBucket(kh.h, static_cast<size_t>(n))) : 0);
}

}  // namespace

std::optional<PartScheme> partitionScheme(ServerSession& s, const ObjectInfo& t) {
  sqlite3* db = s.db();
  PartScheme scheme;
  {
    Stmt po(db, "SELECT partitioning_type, subpartitioning_type FROM dd_part_object WHERE owner = ?1 AND name = ?2 "
                "AND object_type = 'TABLE'");
    po.bind(1, t.owner).bind(2, t.name);
    if (!po.step()) return std::nullopt;
    scheme.type = po.getText(0);
    scheme.subType = po.getText(1);
  }
  scheme.columns = s.catalog().columns(t.id);
  auto position = [&](const std::string& name) -> size_t {
    for (size_t i = 0; i < scheme.columns.size(); ++i)
      if (scheme.columns[i].name == name) return i;
    throw OraError(904, "\"" + name + "\": invalid identifier");
  };
  {
    Stmt k(db, "SELECT column_name, sub FROM dd_part_key WHERE owner = ?1 AND name = ?2 AND object_type = 'TABLE' "
               "ORDER BY sub, column_position");
    k.bind(1, t.owner).bind(2, t.name);
    while (k.step()) (k.getInt(1) ? scheme.subKeys : scheme.keys).push_back(position(k.getText(0)));
  }
  // a database made before tables kept their row movement has none
  if (exists(db, "SELECT 1 FROM pragma_table_info('dd_table') WHERE name = 'row_movement'")) {
    Stmt m(db, "SELECT row_movement FROM dd_table WHERE obj_id = ?1");
    m.bind(1, t.id);
    scheme.rowMovement = m.step() && m.getText(0) == "ENABLED";
  }
  std::vector<const ColumnInfo*> keyCols, subCols;
  for (size_t k : scheme.keys) keyCols.push_back(&scheme.columns[k]);
  for (size_t k : scheme.subKeys) subCols.push_back(&scheme.columns[k]);
  // (partition, subpartition or -1, bound tuple, item) of each value to evaluate
  struct Where {
    size_t part;
    int sub;
    size_t tuple, item;
  };
  std::vector<Where> where;
  std::vector<std::string> texts;
  Stmt ps(db, "SELECT partition_name, subpartition_name, high_value FROM dd_partition WHERE owner = ?1 AND "
              "object_name = ?2 AND object_type = 'TABLE' ORDER BY position, subposition");
  ps.bind(1, t.owner).bind(2, t.name);
  while (ps.step()) {
    const bool sub = !ps.isNull(1);
    if (!sub) {
      scheme.parts.emplace_back();
      scheme.parts.back().name = ps.getText(0);
    } else {
      if (scheme.parts.empty()) continue;
      scheme.parts.back().subs.emplace_back();
      scheme.parts.back().subs.back().name = ps.getText(1);
    }
    PartNode& node = sub ? scheme.parts.back().subs.back() : scheme.parts.back();
    const std::string& type = sub ? scheme.subType : scheme.type;
    if (type == "HASH" || ps.isNull(2)) continue;
    std::vector<std::pair<size_t, size_t>> pending;
    std::vector<std::string> itemTexts;
    readBounds(ps.getText(2), type == "LIST", sub ? subCols : keyCols, node, pending, itemTexts);
    for (size_t i = 0; i < pending.size(); ++i) {
      where.push_back({scheme.parts.size() - 1, sub ? static_cast<int>(scheme.parts.back().subs.size() - 1) : -1,
                       pending[i].first, pending[i].second});
      texts.push_back(itemTexts[i]);
    }
  }
  std::vector<BoundItem> items;
  items.reserve(where.size());
  for (size_t i = 0; i < where.size(); ++i) {
    const Where& w = where[i];
    PartNode& node = w.sub < 0 ? scheme.parts[w.part] : scheme.parts[w.part].subs[static_cast<size_t>(w.sub)];
    const auto& cols = w.sub < 0 ? keyCols : subCols;
    const ColumnInfo* col = cols[std::min(w.item, cols.size() - 1)];
    items.push_back({texts[i], col, &node.bounds[w.tuple][w.item]});
  }
  evaluate(s, items);
  return scheme;
}

std::vector<std::vector<PartBound>> evaluateBounds(ServerSession& s, const PartScheme& scheme, const std::string& text,
                                                  bool sub) {
  std::vector<const ColumnInfo*> cols;
  for (size_t k : sub ? scheme.subKeys : scheme.keys) cols.push_back(&scheme.columns[k]);
  PartNode node;
  std::vector<std::pair<size_t, size_t>> pending;
  std::vector<std::string> texts;
  readBounds(text, (sub ? scheme.subType : scheme.type) == "LIST", cols, node, pending, texts);
  std::vector<BoundItem> items;
  for (size_t i = 0; i < pending.size(); ++i)
    items.push_back({texts[i], cols[std::min(pending[i].second, cols.size() - 1)],
                     &node.bounds[pending[i].first][pending[i].second]});
  evaluate(s, items);
  return node.bounds;
}

int compareRangeBounds(const std::vector<PartBound>& a, const std::vector<PartBound>& b) {
  for (size_t j = 0; j < a.size() && j < b.size(); ++j) {
    const bool ma = a[j].kind == PartBound::Kind::Max, mb = b[j].kind == PartBound::Kind::Max;
    if (ma || mb) {
      if (ma && mb) continue;
      return ma ? 1 : -1;
    }
    int c = compareCells(a[j].cell, b[j].cell);
    if (c) return c;
  }
  return 0;
}

bool sameListValue(const PartBound& a, const PartBound& b) {
  if (a.kind != b.kind) return false;
  return a.kind != PartBound::Kind::Value || compareCells(a.cell, b.cell) == 0;
}

std::vector<std::string> boundItems(const std::string& text) { return splitItems(text); }

PartPlace placeRow(const PartScheme& scheme, const dml::Row& row, size_t first) {
  PartPlace place;
  place.part = placeAmong(scheme.type, scheme.parts, keyOf(row, first, scheme.keys));
  if (place.part < 0 || scheme.subType == "NONE") return place;
  place.sub = placeAmong(scheme.subType, scheme.parts[static_cast<size_t>(place.part)].subs,
                         keyOf(row, first, scheme.subKeys));
  if (place.sub < 0) place.part = -1;
  return place;
}

std::string partitionCondition(const PartScheme& scheme, size_t part, int sub) {
  auto names = [&](const std::vector<size_t>& keys) {
    std::vector<std::string> out;
    for (size_t k : keys) out.push_back(quoteStore(scheme.columns[k].name));
    return out;
  };
  std::string cond = conditionAmong(scheme.type, scheme.parts, part, names(scheme.keys));
  if (sub >= 0)
    cond = "(" + cond + ") AND (" +
           conditionAmong(scheme.subType, scheme.parts[part].subs, static_cast<size_t>(sub), names(scheme.subKeys)) +
           ")";
  return cond;
}

PartPlace findPartition(const PartScheme& scheme, const std::string& name, bool sub) {
  for (size_t i = 0; i < scheme.parts.size(); ++i) {
    if (!sub && scheme.parts[i].name == name) return {static_cast<int>(i), -1};
    if (sub)
      for (size_t j = 0; j < scheme.parts[i].subs.size(); ++j)
        if (scheme.parts[i].subs[j].name == name) return {static_cast<int>(i), static_cast<int>(j)};
  }
  throw OraError(2149, "Specified partition does not exist");
}

void checkRowsPlaced(ServerSession& s, const ObjectInfo& t) {
  auto scheme = partitionScheme(s, t);
  if (!scheme || t.store.empty()) return;
  std::string list;
  for (const auto& c : scheme->columns) list += (list.empty() ? "" : ", ") + quoteStore(c.name);
  Stmt rows(s.db(), "SELECT " + list + " FROM " + quoteIdent(t.store));
  dml::Row r(scheme->columns.size());
  while (rows.step()) {
    for (size_t k = 0; k < r.size(); ++k) r[k] = dml::readCell(rows.raw(), static_cast<int>(k));
    if (placeRow(*scheme, r, 0).part < 0) throw OraError(14400, "inserted partition key does not map to any partition");
  }
}

void registerPartitionRouting() {
  registerConnectionSetup([](sqlite3* db) {
    sqlite3_create_function_v2(db, "ORA_PART_HASH", -1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, partHash,
                               nullptr, nullptr, nullptr);
  });
  PartitionSeam seam;
  seam.filter = [](ServerSession& s, const ObjectInfo& t, const std::string& name, bool sub) {
    auto scheme = partitionScheme(s, t);
    if (!scheme) throw OraError(14501, "object is not partitioned");
    PartPlace p = findPartition(*scheme, name, sub);
    return partitionCondition(*scheme, static_cast<size_t>(p.part), p.sub);
  };
  seam.route = [](ServerSession& s, const ObjectInfo& t, const std::vector<ColumnInfo>&, RowChange::Kind kind,
                  const dml::Rows& rows, const std::string& named, bool sub) {
    if (rows.empty() && named.empty()) return;
    // every row a statement writes comes here, and most tables have no partitions
    LookupCache* kept = s.lookupsInStatement();
    if (const bool* partitioned = kept ? kept->partitioned(t.id) : nullptr; partitioned && !*partitioned) {
      if (!named.empty()) throw OraError(14501, "object is not partitioned");
      return;
    }
    auto scheme = partitionScheme(s, t);
    if ((kept = s.lookupsInStatement())) kept->keepPartitioned(t.id, scheme.has_value());
    if (!scheme) {
      if (!named.empty()) throw OraError(14501, "object is not partitioned");
      return;
    }
    const size_t first = kind == RowChange::Kind::Update ? 1 : 0;
    std::optional<PartPlace> target;
    if (!named.empty() && kind == RowChange::Kind::Insert) target = findPartition(*scheme, named, sub);
    std::map<int64_t, PartPlace> before;
    if (kind == RowChange::Kind::Update && !scheme->rowMovement)
      for (const auto& img : rowImages(s, t, scheme->columns, rows)) before[img[0].i] = placeRow(*scheme, img, 1);
    for (const auto& r : rows) {
      PartPlace p = placeRow(*scheme, r, first);
      if (p.part < 0) throw OraError(14400, "inserted partition key does not map to any partition");
      if (target && (p.part != target->part || (sub && p.sub != target->sub)))
        throw OraError(14401, "inserted partition key is outside specified partition");
      if (kind == RowChange::Kind::Update && !scheme->rowMovement) {
        auto it = before.find(r[0].i);
        if (it != before.end() && (it->second.part != p.part || it->second.sub != p.sub))
          throw OraError(14402, "updating partition key column would cause a partition change");
      }
    }
  };
  setPartitionSeam(std::move(seam));
}

}  // namespace tarvik::server::ddl
