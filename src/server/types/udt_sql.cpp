// Object and collection values in SQL: constructors, CAST to a type, and
// the rows of a collection as a table (TABLE(...), THE(...)).

#include <sqlite3.h>

#include <cstring>

#include "server/engine/hooks.h"
#include "server/session/current.h"
#include "server/session/server_session.h"
#include "server/types/udt.h"
#include "server/values/args.h"
#include "server/values/number.h"
#include "server/values/oracle_functions.h"

namespace tarvik::server::types {

namespace {

using values::Args;

// How a constructor argument becomes an attribute or element, by the
// attribute's type: N number, T text, D date, B binary, U object or
// collection.
char kindLetter(const ColumnDesc& d) {
  switch (datumKindOf(d)) {
    case Datum::Kind::Number: return 'N';
    case Datum::Kind::Binary: return 'B';
    case Datum::Kind::Object: case Datum::Kind::Collection: return 'U';
    default: return d.type == OraType::Date ? 'D' : 'T';
  }
}

[[noreturn]] void inconsistent(const std::string& expected, const std::string& got) {
  throw OraError(932, "inconsistent datatypes: expected " + expected + " got " + got);
}

std::string valueBytes(sqlite3_value* v) {
  const int n = sqlite3_value_bytes(v);
  const void* p = sqlite3_value_type(v) == SQLITE_BLOB ? sqlite3_value_blob(v) : sqlite3_value_text(v);
  return p ? std::string(static_cast<const char*>(p), static_cast<size_t>(n)) : std::string();
}

Datum datumOf(sqlite3_value* v, char kind) {
  const int t = sqlite3_value_type(v);
  if (t == SQLITE_NULL) return {};
  switch (kind) {
    case 'N': {
      if (t == SQLITE_BLOB) inconsistent("NUMBER", "BINARY");
      return Datum::number(values::toCanonical(values::numberOf(v)));
    }
    case 'B':
      return Datum::binary(t == SQLITE_BLOB ? valueBytes(v) : values::hexToBytes(valueBytes(v)));
    case 'U': {
      auto d = decode(valueBytes(v));
      if (!d) inconsistent("an object or collection", "CHAR");
      return *d;
    }
    case 'D': {
      if (t != SQLITE_TEXT) inconsistent("DATE", "NUMBER");
      const std::string s = valueBytes(v);
      if (s.size() == 19 && s[4] == '-' && s[10] == ' ') return Datum::text(s);
      std::string error;
      auto date = parseDate(s, nlsDateFormat(), &error);
      if (!date) values::fail(error);
      return Datum::text(*date);
    }
    default: {
      if (t == SQLITE_BLOB) return Datum::text(values::textOf(v));
      std::string s = values::textOf(v);
      return s.empty() ? Datum{} : Datum::text(std::move(s));
    }
  }
}

// ORA_UDT_NEW(type, kinds, arg...): kinds is "O" and one letter per
// attribute, or "C" and the element's letter.
void construct(Args& a) {
  if (a.size() < 2) values::fail(values::kNotEnoughArgs);
  Datum d;
  d.typeName = valueBytes(a.raw(0));
  const std::string kinds = valueBytes(a.raw(1));
  const bool collection = !kinds.empty() && kinds[0] == 'C';
  d.kind = collection ? Datum::Kind::Collection : Datum::Kind::Object;
  for (int k = 2; k < a.size(); ++k) {
    const size_t slot = collection ? 1 : static_cast<size_t>(k - 1);
    d.items.push_back(datumOf(a.raw(k), slot < kinds.size() ? kinds[slot] : 'T'));
  }
  a.resultText(encode(d));
}

// ORA_UDT_CAST(value, type): the value, when it is of that type.
void cast(Args& a) {
  a.requireCount(2, 2);
  if (sqlite3_value_type(a.raw(0)) == SQLITE_NULL) return a.resultNull();
  const std::string target = valueBytes(a.raw(1));
  auto d = decode(valueBytes(a.raw(0)));
  if (!d) inconsistent(target, sqlite3_value_type(a.raw(0)) == SQLITE_BLOB ? "BINARY" : "CHAR");
  if (d->typeName != target) inconsistent(target, d->typeName);
  a.resultValue(0);
}

// ---- ORA_COLL_ROWS(collection, spread): the rows of a collection --------
//
// Columns c0 .. c<kMaxColumns - 1>: an element's attributes when `spread`
// is 1 (a collection of objects), else the element itself in c0.

constexpr int kMaxColumns = 100;
constexpr int kCollectionArg = kMaxColumns;
constexpr int kSpreadArg = kMaxColumns + 1;

struct RowsCursor {
  sqlite3_vtab_cursor base{};
  std::vector<Datum> elements;
  bool spread = false;
  size_t row = 0;
};

int rowsConnect(sqlite3* db, void*, int, const char* const*, sqlite3_vtab** out, char**) {
  std::string schema = "CREATE TABLE x(";
  for (int i = 0; i < kMaxColumns; ++i) schema += "c" + std::to_string(i) + ", ";
  schema += "coll HIDDEN, spread HIDDEN)";
  const int rc = sqlite3_declare_vtab(db, schema.c_str());
  if (rc != SQLITE_OK) return rc;
  auto* vtab = static_cast<sqlite3_vtab*>(sqlite3_malloc(sizeof(sqlite3_vtab)));
  if (!vtab) return SQLITE_NOMEM;
  std::memset(vtab, 0, sizeof *vtab);
  *out = vtab;
  return SQLITE_OK;
}

int rowsDisconnect(sqlite3_vtab* vtab) {
  sqlite3_free(vtab);
  return SQLITE_OK;
}

// Both hidden arguments must be given as equalities.
int rowsBestIndex(sqlite3_vtab*, sqlite3_index_info* info) {
  int coll = -1, spread = -1;
  for (int i = 0; i < info->nConstraint; ++i) {
    const auto& c = info->aConstraint[i];
    if (c.op != SQLITE_INDEX_CONSTRAINT_EQ) continue;
    if (c.iColumn == kCollectionArg) {
      if (!c.usable) return SQLITE_CONSTRAINT;
      coll = i;
    } else if (c.iColumn == kSpreadArg) {
      if (!c.usable) return SQLITE_CONSTRAINT;
      spread = i;
    }
  }
  if (coll < 0) return SQLITE_CONSTRAINT;
  info->aConstraintUsage[coll].argvIndex = 1;
  info->aConstraintUsage[coll].omit = 1;
  if (spread >= 0) {
    info->aConstraintUsage[spread].argvIndex = 2;
    info->aConstraintUsage[spread].omit = 1;
  }
  info->estimatedCost = 10;
  info->estimatedRows = 10;
  return SQLITE_OK;
}

int rowsOpen(sqlite3_vtab*, sqlite3_vtab_cursor** out) {
  *out = &(new RowsCursor)->base;
  return SQLITE_OK;
}

int rowsClose(sqlite3_vtab_cursor* cur) {
  delete reinterpret_cast<RowsCursor*>(cur);
  return SQLITE_OK;
}

int rowsFilter(sqlite3_vtab_cursor* cur, int, const char*, int argc, sqlite3_value** argv) {
  auto* c = reinterpret_cast<RowsCursor*>(cur);
  c->elements.clear();
  c->row = 0;
  c->spread = argc > 1 && sqlite3_value_int(argv[1]) != 0;
  if (argc < 1 || sqlite3_value_type(argv[0]) == SQLITE_NULL) return SQLITE_OK;
  auto d = decode(valueBytes(argv[0]));
  if (!d) {
    sqlite3_free(cur->pVtab->zErrMsg);
    cur->pVtab->zErrMsg = sqlite3_mprintf("%s", "ORA-22905: cannot access rows from a non-nested table item");
    return SQLITE_ERROR;
  }
  c->elements = std::move(d->items);
  return SQLITE_OK;
}

int rowsNext(sqlite3_vtab_cursor* cur) {
  ++reinterpret_cast<RowsCursor*>(cur)->row;
  return SQLITE_OK;
}

int rowsEof(sqlite3_vtab_cursor* cur) {
  auto* c = reinterpret_cast<RowsCursor*>(cur);
  return c->row >= c->elements.size();
}

// A datum as SQLite stores a value of its type.
void resultDatum(sqlite3_context* ctx, const Datum& d) {
  switch (d.kind) {
    case Datum::Kind::Null: sqlite3_result_null(ctx); return;
    case Datum::Kind::Number: {
      const char* s = d.scalar.c_str();
      char* end = nullptr;
      const long long i = std::strtoll(s, &end, 10);
      if (end && *end == '\0' && *s) {
        sqlite3_result_int64(ctx, i);
      } else {
        sqlite3_result_double(ctx, std::strtod(s, nullptr));
      }
      return;
    }
    case Datum::Kind::Text:
      if (d.scalar.empty()) sqlite3_result_null(ctx);
      else sqlite3_result_text(ctx, d.scalar.data(), static_cast<int>(d.scalar.size()), SQLITE_TRANSIENT);
      return;
    case Datum::Kind::Binary:
      sqlite3_result_blob(ctx, d.scalar.data(), static_cast<int>(d.scalar.size()), SQLITE_TRANSIENT);
      return;
    default: {
      const std::string text = encode(d);
      sqlite3_result_text(ctx, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    }
  }
}

int rowsColumn(sqlite3_vtab_cursor* cur, sqlite3_context* ctx, int i) {
  auto* c = reinterpret_cast<RowsCursor*>(cur);
  if (i >= kMaxColumns) {
    sqlite3_result_null(ctx);
    return SQLITE_OK;
  }
  const Datum& e = c->elements[c->row];
  if (!c->spread) {
    if (i == 0) resultDatum(ctx, e);
    else sqlite3_result_null(ctx);
  } else if (!e.isNull() && static_cast<size_t>(i) < e.items.size()) {
    resultDatum(ctx, e.items[static_cast<size_t>(i)]);
  } else {
    sqlite3_result_null(ctx);
  }
  return SQLITE_OK;
}

int rowsRowid(sqlite3_vtab_cursor* cur, sqlite3_int64* rowid) {
  *rowid = static_cast<sqlite3_int64>(reinterpret_cast<RowsCursor*>(cur)->row) + 1;
  return SQLITE_OK;
}

sqlite3_module rowsModule() {
  sqlite3_module m{};
  m.xConnect = rowsConnect;
  m.xBestIndex = rowsBestIndex;
  m.xDisconnect = rowsDisconnect;
  m.xOpen = rowsOpen;
  m.xClose = rowsClose;
  m.xFilter = rowsFilter;
  m.xNext = rowsNext;
  m.xEof = rowsEof;
  m.xColumn = rowsColumn;
  m.xRowid = rowsRowid;
  return m;
}

ColumnDesc describeOf(const UserType& t) {
  ColumnDesc d;
  d.name = t.name;
  d.type = t.isCollection() ? OraType::Collection : OraType::Object;
  d.typeName = t.qualified();
  d.size = 1;
  return d;
}

}  // namespace

void registerFunctions(sqlite3* db) {
  static const sqlite3_module module = rowsModule();
  sqlite3_create_module(db, "ORA_COLL_ROWS", &module, nullptr);
  sqlite3_create_function(db, "ORA_UDT_NEW", -1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, values::entry<construct>,
                          nullptr, nullptr);
  sqlite3_create_function(db, "ORA_UDT_CAST", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, values::entry<cast>, nullptr,
                          nullptr);
}

std::optional<FunctionBinding> resolveConstructor(ServerSession& s, const std::vector<std::string>& names,
                                                  const std::vector<std::string>&) {
  if (names.empty() || names.size() > 2) return std::nullopt;
  const std::string owner = names.size() == 2 ? names[0] : s.context().currentSchema;
  auto type = findUserType(s.db(), owner, names.back());
  if (!type) return std::nullopt;
  if (auto obj = s.catalog().findObject(type->owner, type->name, objectNamespace("TYPE")))
    checkAccess(s, *obj, Access::Execute);
  FunctionBinding b;
  b.sqliteName = "ORA_UDT_NEW";
  std::string kinds;
  std::vector<ColumnDesc> expected;
  if (type->isCollection()) {
    kinds = std::string("C") + kindLetter(type->element);
  } else {
    kinds = "O";
    for (const auto& a : type->attributes) {
      kinds += kindLetter(a.type);
      expected.push_back(a.type);
    }
  }
  b.leadingArgs = {"'" + type->qualified() + "'", "'" + kinds + "'"};
  b.result = describeOf(*type);
  const bool collection = type->isCollection();
  const ColumnDesc element = type->element;
  const int64_t limit = type->kind == UserType::Kind::Varray ? type->limit : 0;
  // Arguments as many as the attributes, and objects of the right types.
  b.refine = [collection, expected, element, limit](const std::vector<ColumnDesc>& args, FunctionBinding&) {
    if (!collection && args.size() != expected.size())
      throw OraError(2315, "incorrect number of arguments for default constructor");
    if (limit > 0 && static_cast<int64_t>(args.size()) > limit)
      throw OraError(22909, "exceeded maximum VARRAY limit");
    for (size_t i = 0; i < args.size(); ++i) {
      const ColumnDesc& want = collection ? element : expected[i];
      const bool wantUdt = want.type == OraType::Object || want.type == OraType::Collection;
      const bool isUdt = args[i].type == OraType::Object || args[i].type == OraType::Collection;
      if (args[i].typeName == "NULL") continue;
      if (wantUdt != isUdt || (wantUdt && want.typeName != args[i].typeName))
        inconsistent(want.typeName, args[i].typeName);
    }
  };
  return b;
}

}  // namespace tarvik::server::types
