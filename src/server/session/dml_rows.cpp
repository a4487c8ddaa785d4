// Cells of the rows a DML statement writes, and their checks.

#include "server/session/dml_rows.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <iterator>

#include "server/engine/sqlite_util.h"
#include "server/session/overlay_statements.h"
#include "server/session/row_query_shape.h"
#include "server/session/server_session.h"
#include "server/session/value_text.h"
#include "server/values/number_storage.h"

namespace tarvik::server::dml {

namespace {

size_t utf8Length(const std::string& s) {
  size_t n = 0;
  for (unsigned char c : s)
    if ((c & 0xc0) != 0x80) ++n;
  return n;
}

std::string columnRef(const ObjectInfo& t, const ColumnInfo& c) {
  return "\"" + t.owner + "\".\"" + t.name + "\".\"" + c.name + "\"";
}

// A number cell's value (nothing for NULL or what is no number).
std::optional<values::Number> cellNumber(const Cell& x) {
  switch (x.type) {
    case SQLITE_INTEGER: return values::Number::ofInt(x.i);
    case SQLITE_FLOAT: return values::Number::ofDouble(x.d);
    case SQLITE_BLOB: return values::decodeNumber(reinterpret_cast<const unsigned char*>(x.s.data()), static_cast<int>(x.s.size()));
    case SQLITE_TEXT: return values::parseNumber(x.s);
    default: return std::nullopt;
  }
}

// Whether a number cell has more digits left of the point than `left`.
// Integers, and floats well inside the bound, are answered without their
// decimal form: a float below 0.999999 x 10^left keeps within it however
// its digits are rounded.
bool tooManyDigits(const Cell& x, int left) {
  static constexpr auto kPowers = [] {
    std::array<double, 39> p{};
    double v = 1;
    for (double& e : p) {
      e = v;
      v *= 10;
    }
    return p;
  }();
  if (x.type == SQLITE_INTEGER) {
    const uint64_t mag = x.i < 0 ? 0 - static_cast<uint64_t>(x.i) : static_cast<uint64_t>(x.i);
    if (mag == 0) return false;
    int digits = 1;
    for (uint64_t m = mag; m >= 10; m /= 10) ++digits;
    return digits > left;
  }
  if (x.type == SQLITE_FLOAT && left >= 0 && left < static_cast<int>(kPowers.size()) &&
      std::fabs(x.d) < 0.999999 * kPowers[static_cast<size_t>(left)])
    return false;
  const auto n = cellNumber(x);
  return n && !n->isZero() && n->decimal().exp > left;
}

Cell numberCell(const values::Number& n) {
  Cell x;
  switch (values::storedForm(n)) {
    case values::NumberForm::Integer:
      x.type = SQLITE_INTEGER;
      x.i = n.intValue();
      break;
    case values::NumberForm::Real:
      x.type = SQLITE_FLOAT;
      x.d = n.toDouble();
      break;
    case values::NumberForm::Blob:
      x.type = SQLITE_BLOB;
      x.s = values::encodeNumber(n);
      break;
  }
  return x;
}

}  // namespace

namespace {

// The cell's value once, read without the connection's mutex each
// sqlite3_column_* call takes (the statement's thread holds the
// connection), into a cell as it was made (NULL).
void fillCell(sqlite3_value* v, Cell& x) {
  x.type = sqlite3_value_type(v);
  switch (x.type) {
    case SQLITE_INTEGER: x.i = sqlite3_value_int64(v); break;
    case SQLITE_FLOAT: x.d = sqlite3_value_double(v); break;
    case SQLITE_TEXT:
    case SQLITE_BLOB: {
      // UTF-8 text taken as its bytes: sqlite3_value_text would first copy
      // a value read from a page to end it with a NUL
      const void* p = x.type == SQLITE_BLOB || sqlite3_value_encoding(v) == SQLITE_UTF8
                          ? sqlite3_value_blob(v)
                          : static_cast<const void*>(sqlite3_value_text(v));
      if (const int n = sqlite3_value_bytes(v); n > 0) x.s.append(static_cast<const char*>(p), static_cast<size_t>(n));
      if (x.type == SQLITE_TEXT && x.s.empty()) x.type = SQLITE_NULL;
      break;
    }
    default: break;
  }
}

}  // namespace

Cell readCell(sqlite3_stmt* st, int c) {
  Cell x;
  fillCell(sqlite3_column_value(st, c), x);
  return x;
}

namespace {

void bindCellAs(sqlite3_stmt* st, int i, const Cell& x, sqlite3_destructor_type bytes) {
  switch (x.type) {
    case SQLITE_INTEGER: sqlite3_bind_int64(st, i, x.i); break;
    case SQLITE_FLOAT: sqlite3_bind_double(st, i, x.d); break;
    case SQLITE_TEXT: sqlite3_bind_text(st, i, x.s.data(), static_cast<int>(x.s.size()), bytes); break;
    case SQLITE_BLOB: sqlite3_bind_blob(st, i, x.s.data(), static_cast<int>(x.s.size()), bytes); break;
    default: sqlite3_bind_null(st, i);
  }
}

}  // namespace

void bindCell(sqlite3_stmt* st, int i, const Cell& x) { bindCellAs(st, i, x, SQLITE_TRANSIENT); }

void bindCellInPlace(sqlite3_stmt* st, int i, const Cell& x) { bindCellAs(st, i, x, SQLITE_STATIC); }

void checkRow(Row& row, size_t first, const ObjectInfo& t, const std::vector<ColumnInfo>& cols,
              bool update) {
  for (size_t k = 0; k < cols.size(); ++k) {
    Cell& x = row[first + k];
    const ColumnInfo& c = cols[k];
    if (x.type == SQLITE_NULL) {
      if (!c.nullable) {
        if (update) throw OraError(1407, "cannot update (" + columnRef(t, c) + ") to NULL");
        throw OraError(1400, "cannot insert NULL into (" + columnRef(t, c) + ")");
      }
      continue;
    }
    // a number meets no check but its column's precision
    if ((x.type == SQLITE_INTEGER || x.type == SQLITE_FLOAT) && c.precision <= 0) continue;
    OraType ot = oraTypeOf(c.dataType);
    if (ot == OraType::Varchar2 || ot == OraType::NVarchar2 || ot == OraType::Char || ot == OraType::NChar) {
      if (x.type != SQLITE_TEXT) continue;
      size_t len = c.charUsed || ot == OraType::NVarchar2 || ot == OraType::NChar ? utf8Length(x.s) : x.s.size();
      int64_t max = c.charLength > 0 ? c.charLength : c.length;
      if (max > 0 && static_cast<int64_t>(len) > max)
        throw OraError(12899, "value too large for column " + columnRef(t, c) + " (actual: " + std::to_string(len) +
                                  ", maximum: " + std::to_string(max) + ")");
      if ((ot == OraType::Char || ot == OraType::NChar) && static_cast<int64_t>(len) < max)
        x.s.append(static_cast<size_t>(max - static_cast<int64_t>(len)), ' ');
    } else if (ot == OraType::Number && c.precision > 0) {
      // no more digits left of the point than precision - scale
      const int scale = c.scale == kNoScale ? 0 : c.scale;
      if (tooManyDigits(x, c.precision - scale))
        throw OraError(1438, "value larger than specified precision allowed for this column");
    } else if (ot == OraType::Raw && c.length > 0 && x.type == SQLITE_BLOB &&
               static_cast<int64_t>(x.s.size()) > c.length) {
      throw OraError(12899, "value too large for column " + columnRef(t, c) + " (actual: " +
                                std::to_string(x.s.size()) + ", maximum: " + std::to_string(c.length) + ")");
    }
  }
}

Cell cellOf(const Value& v, const ColumnInfo& c) {
  Cell x;
  if (v.isNull()) return x;
  OraType ot = oraTypeOf(c.dataType);
  if (ot == OraType::Number || ot == OraType::Float || ot == OraType::BinaryDouble || ot == OraType::BinaryFloat) {
    auto n = values::parseNumber(v.raw());
    if (!n) throw OraError(6502, "PL/SQL: numeric or value error: character to number conversion error");
    return numberCell(*n);
  }
  x.type = v.kind() == Value::Kind::Binary ? SQLITE_BLOB : SQLITE_TEXT;
  x.s = v.raw();
  return x;
}

std::vector<size_t> keyPositions(const std::vector<std::string>& keyCols, const std::vector<ColumnInfo>& cols) {
  std::vector<size_t> pos;
  pos.reserve(keyCols.size());
  for (const auto& name : keyCols) {
    size_t k = 0;
    while (k < cols.size() && storeIdent(cols[k].name) != name) ++k;
    pos.push_back(k);
  }
  return pos;
}

Value cellValue(const Cell& x, const ColumnInfo& c) {
  switch (x.type) {
    case SQLITE_NULL: return Value::null();
    case SQLITE_INTEGER: return oraTypeOf(c.dataType) == OraType::Number || oraTypeOf(c.dataType) == OraType::Float
                                    ? Value::integer(x.i)
                                    : Value::text(std::to_string(x.i));
    case SQLITE_FLOAT: return Value::number(decimalText(x.d));
    case SQLITE_BLOB:
      if (oraTypeOf(c.dataType) == OraType::Number || oraTypeOf(c.dataType) == OraType::Float)
        if (auto n = cellNumber(x)) return Value::number(values::toCanonical(*n));
      return Value::binary(x.s);
    default: break;
  }
  switch (oraTypeOf(c.dataType)) {
    case OraType::Date: return Value::date(x.s);
    case OraType::Timestamp:
    case OraType::TimestampTz:
    case OraType::TimestampLtz: return Value::timestamp(x.s);
    default: return Value::text(x.s);
  }
}

namespace {

// Every row the statement gives, after those already read. `oneRow`: the
// statement gives at most one, so it is not stepped again to be told so
// (the caller resets it).
void appendRows(sqlite3* db, sqlite3_stmt* q, Rows& rows, bool oneRow = false) {
  const int ncol = sqlite3_column_count(q);
  for (bool more = true; more; more = !oneRow) {
    const int rc = sqlite3_step(q);
    if (rc == SQLITE_DONE) break;
    if (rc != SQLITE_ROW) throwSqlite(db, rc);
    // each cell read in place in its row
    Row& row = rows.emplace_back();
    row.reserve(static_cast<size_t>(ncol));
    for (int c = 0; c < ncol; ++c) fillCell(sqlite3_column_value(q, c), row.emplace_back());
  }
}

}  // namespace

namespace {

// The cell parameter `n` is bound as (bindStatementParams, preparedShape);
// false for a number that is no plain integer (bound by its stored form).
bool parameterCell(int n, const std::vector<Param>& params, int bindCount, const ParameterizedQuery* shape, Cell& x) {
  x.type = SQLITE_NULL;
  x.i = 0;
  x.d = 0;
  x.s.clear();
  const auto at = static_cast<size_t>(n - 1);
  if (shape) {
    if (at >= shape->values.size()) return false;
    if (const auto* v = std::get_if<int64_t>(&shape->values[at])) {
      x.type = SQLITE_INTEGER;
      x.i = *v;
    } else {
      x.type = SQLITE_TEXT;
      x.s = std::get<std::string>(shape->values[at]);
    }
    return true;
  }
  if (n > bindCount || at >= params.size()) return false;
  const Value& v = params[at].value;
  if (v.isNull() || v.raw().empty()) return true;
  if (v.kind() == Value::Kind::Number) {
    const std::string& t = v.raw();
    const size_t digits = t.size() - (t[0] == '-' ? 1 : 0);
    if (digits == 0 || digits > 18) return false;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), x.i);
    if (ec != std::errc() || end != t.data() + t.size()) return false;
    x.type = SQLITE_INTEGER;
    return true;
  }
  x.type = v.kind() == Value::Kind::Binary ? SQLITE_BLOB : SQLITE_TEXT;
  x.s = v.raw();
  return true;
}

// The pinned query's text without the pending arm, with the committed
// rows' test whole (part 0), or its part for the changed rows (1) or the
// deleted ones (2).
std::string committedOnlyText(const Overlay& o, const std::string& text, size_t part) {
  std::string out = text;
  if (const size_t at = out.find(o.hiddenTest); part && at != std::string::npos)
    out.replace(at, o.hiddenTest.size(), part == 1 ? o.changedTest : o.deletedTest);
  return out;
}

// The statement a row query read through the overlay runs as: without the
// pending arm when it pins a unique key that no pending row can hold
// (PendingKeys), and also without its test of the hidden rows when no
// hidden row holds the key either (HiddenRows), or with the test of the
// one pending table that holds any; kept with the overlay. None:
// the query as it is. `text`: the query as it is prepared; `asked`:
// HiddenRows::ask's number when it pins a key, else 0. Kept out of
// readRows, which an INSERT's read goes through without it.
[[gnu::noinline]] Stmt* pinnedStatement(sqlite3* db, const Overlay& o, const std::string& text,
                                        const std::vector<Param>& params, int bindCount,
                                        const ParameterizedQuery* shape, uint64_t& asked) {
  OverlayStatements& kept = overlayStatements(db, o);
  auto& known = kept.pinnedQueries;
  auto& byText = kept.pinnedByText;
  std::list<OverlayStatements::PinnedQuery>::iterator it;
  if (const auto found = byText.find(text); found != byText.end()) {
    // the one found is the last used
    it = found->second;
    known.splice(known.end(), known, it);
  } else {
    // a worksheet's texts of many shapes each keep theirs
    constexpr size_t kMostKept = 128;
    if (known.size() >= kMostKept) {
      byText.erase(known.front().text);
      known.pop_front();
    }
    const std::string head = "(SELECT rowid AS \"ROWID$\"" + o.columnList + " FROM " + quoteIdent(o.store);
    const std::string arm = " UNION ALL SELECT rid" + o.columnList + " FROM " + pendingTable(o.insTable);
    known.push_back({text, pinnedRowQuery(text, head, o.hiddenTest, arm, o.uniqueKeys), {}, std::nullopt});
    it = std::prev(known.end());
    byText.emplace(it->text, it);
  }
  asked = 0;
  if (!it->pinned) return nullptr;
  const PinnedRowQuery& p = *it->pinned;
  std::vector<Cell>& cells = kept.pinnedCells;
  std::vector<const Cell*>& parts = kept.pinnedParts;
  cells.resize(p.params.size());
  parts.clear();
  for (size_t k = 0; k < p.params.size(); ++k) {
    if (!parameterCell(p.params[k], params, bindCount, shape, cells[k])) return nullptr;
    parts.push_back(&cells[k]);
  }
  asked = kept.hidden.ask(o, p.key, parts);
  // no row put yet: none was counted, and none is pending
  if (!keptUsable(Kept::PendingKeys) || (o.pendingKeys && !o.pendingKeys->none(p.key, kept.hidden.asked())))
    return nullptr;
  // nothing hidden at all, or no hidden row with the key
  const bool unprobed = !p.unprobed.empty() && ((!o.committedPut && !o.committedDeleted) || kept.hidden.none());
  // a test of the one table that holds hidden rows
  const size_t part = unprobed || (o.committedPut && o.committedDeleted) ? 0 : o.committedPut ? 1 : 2;
  std::optional<Stmt>& st = unprobed ? it->unprobed : it->committedOnly[part];
  try {
    if (!st) st.emplace(db, unprobed ? p.unprobed : committedOnlyText(o, p.committedOnly, part), Stmt::Own{});
  } catch (const OraError&) {
    return nullptr;
  }
  // one still running (a function of the query reading again): the query as it is
  return sqlite3_stmt_busy(st->raw()) ? nullptr : &*st;
}

// A row query without binds whose literals became parameters: prepared
// once per shape and kept by the connection; nothing when it cannot be
// prepared so (the text then runs as it is). One read through `overlay`
// may run as the overlay's statement `own`.
sqlite3_stmt* preparedShape(sqlite3* db, const std::string& select, const ParameterizedQuery* known,
                            const Overlay* overlay, uint64_t& asked, Stmt*& own, const std::function<void()>* whole) {
  std::optional<ParameterizedQuery> made;
  if (!known) made = parameterizeLiterals(select);
  const ParameterizedQuery* shape = known ? known : made ? &*made : nullptr;
  if (!shape) return nullptr;
  own = overlay ? pinnedStatement(db, *overlay, shape->text, {}, 0, shape, asked) : nullptr;
  sqlite3_stmt* q = own ? own->raw() : nullptr;
  if (!q) {
    if (whole) (*whole)();
    try {
      q = prepareStatement(db, shape->text);
    } catch (const OraError&) {
      return nullptr;
    }
  }
  // a known shape outlives the statement's run (readRows gives the
  // statement back cleared); one made here goes when this returns
  bindLiteralValues(q, shape->values, !known);
  return q;
}

}  // namespace

Rows readRows(sqlite3* db, const std::string& select, const std::vector<Param>& params, int bindCount,
              const ParameterizedQuery* shape, const Overlay* overlay, const std::function<void()>* whole,
              bool oneRow) {
  // a statement with binds is the one likely to run again with other values
  // (a PL/SQL loop's): the connection keeps it prepared; one without shares
  // the prepared statement of its shape with texts that differ in literals
  sqlite3_stmt* q = nullptr;
  uint64_t asked = 0;
  Stmt* own = nullptr;
  if (bindCount > 0) {
    own = overlay ? pinnedStatement(db, *overlay, select, params, bindCount, nullptr, asked) : nullptr;
    if (!own && whole) (*whole)();
    q = own ? own->raw() : prepareStatement(db, select);
  } else {
    q = preparedShape(db, select, shape, overlay, asked, own, whole);
  }
  const bool keep = q != nullptr;
  if (!q && whole) (*whole)();
  if (!q)
    if (int rc = sqlite3_prepare_v2(db, select.c_str(), -1, &q, nullptr); rc != SQLITE_OK) {
      sqlite3_finalize(q);
      throwSqlite(db, rc, select);
    }
  // the overlay's own statement is reset and cleared, as the connection's
  struct Fin {
    sqlite3* db;
    sqlite3_stmt* s;
    bool kept, own;
    ~Fin() {
      if (own) {
        sqlite3_reset(s);
        sqlite3_clear_bindings(s);
      } else if (kept) {
        releaseStatement(db, s);
      } else {
        sqlite3_finalize(s);
      }
    }
  } fin{db, q, keep, own != nullptr};
  if (bindCount > 0) bindStatementParams(q, params, bindCount);
  Rows rows;
  // a pinned key's query reads the committed rows alone, where the key's
  // unique index holds: its equalities meet one row at most
  appendRows(db, q, rows, oneRow || own != nullptr);
  // the rows the statement may hide, known by the key that found them
  if (overlay) overlayStatements(db, *overlay).hidden.found(asked, rows);
  return rows;
}

Rows readRowsOfSets(sqlite3* db, const std::vector<std::string>& selects, const std::vector<size_t>& selectOfSet,
                    const std::vector<std::vector<Param>>& sets, int bindCount) {
  struct Prepared {
    sqlite3_stmt* s = nullptr;
    ~Prepared() { sqlite3_finalize(s); }
  };
  std::vector<Prepared> prepared(selects.size());
  for (size_t k = 0; k < selects.size(); ++k) {
    const int rc = sqlite3_prepare_v2(db, selects[k].c_str(), -1, &prepared[k].s, nullptr);
    if (rc != SQLITE_OK) throwSqlite(db, rc, selects[k]);
  }
  Rows rows;
  rows.reserve(sets.size());
  for (size_t i = 0; i < sets.size(); ++i) {
    sqlite3_stmt* q = prepared[selectOfSet[i]].s;
    sqlite3_reset(q);
    bindStatementParams(q, sets[i], bindCount);
    appendRows(db, q, rows);
  }
  return rows;
}

int64_t allocateRowids(sqlite3* db, SharedLocks& locks, const ObjectInfo& t, int64_t n) {
  Stmt s(db, "SELECT ifnull(max(rowid), 0) FROM " + quoteIdent(t.store));
  s.step();
  return locks.allocateRowids(t.id, s.getInt(0), n);
}

}  // namespace tarvik::server::dml

namespace tarvik::server {

void HiddenRows::note(sqlite3* db, const Overlay& o, int64_t rid) {
  // no key to pin, nothing asked
  if (unsure_ || o.uniqueKeys.empty()) return;
  // found by the key it was counted under, the table's only one
  if (o.uniqueKeys.size() == 1 && std::find(found_.begin(), found_.end(), rid) != found_.end()) return;
  constexpr unsigned kMostLookups = 64;
  if (++lookups_ > kMostLookups) {
    unsure_ = true;
    return;
  }
  if (!lookup_) {
    std::string cols;
    for (const auto& [index, keyCols] : o.uniqueKeys)
      for (const auto& c : keyCols) cols += (cols.empty() ? "" : ", ") + quoteIdent(c);
    if (cols.empty()) cols = "1";
    lookup_.emplace(db, "SELECT " + cols + " FROM " + quoteIdent(o.store) + " WHERE rowid = ?1", Stmt::Own{});
  }
  OverlayStatements::Done done{*lookup_};
  sqlite3_bind_int64(lookup_->raw(), 1, rid);
  if (!lookup_->step()) {
    unsure_ = true;
    return;
  }
  if (!keys_) keys_ = std::make_unique<PendingKeys>(o.uniqueKeys.size());
  int at = 0;
  for (size_t k = 0; k < o.uniqueKeys.size(); ++k) {
    // the stored values as they are: an empty text stays one
    const size_t n = o.uniqueKeys[k].second.size();
    cells_.resize(n);
    parts_.clear();
    for (size_t j = 0; j < n; ++j, ++at) {
      dml::Cell& x = cells_[j];
      x = dml::Cell();
      sqlite3_value* v = sqlite3_column_value(lookup_->raw(), at);
      x.type = sqlite3_value_type(v);
      if (x.type == SQLITE_INTEGER) {
        x.i = sqlite3_value_int64(v);
      } else if (x.type == SQLITE_FLOAT) {
        x.d = sqlite3_value_double(v);
      } else if (x.type == SQLITE_TEXT || x.type == SQLITE_BLOB) {
        const auto* bytes = static_cast<const char*>(sqlite3_value_blob(v));
        if (const int size = sqlite3_value_bytes(v); size > 0) x.s = std::string(bytes, static_cast<size_t>(size));
      }
      parts_.push_back(&x);
    }
    keys_->count(k, parts_);
  }
}

uint64_t HiddenRows::ask(const Overlay& o, size_t key, const std::vector<const dml::Cell*>& parts) {
  if (!keys_) keys_ = std::make_unique<PendingKeys>(o.uniqueKeys.size());
  askedKey_ = key;
  keys_->mark(parts, marks_);
  return ++asks_;
}

void HiddenRows::found(uint64_t asked, const dml::Rows& rows) {
  found_.clear();
  if (asked == 0 || asked != asks_ || rows.empty() || unsure_) return;
  // each row's key is equal to the key asked: counted once for all
  keys_->count(askedKey_, marks_);
  for (const dml::Row& r : rows)
    if (!r.empty() && r[0].type == SQLITE_INTEGER) found_.push_back(r[0].i);
}

}  // namespace tarvik::server
