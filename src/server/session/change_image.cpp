// A change's texts and its image (see change_image.h).

#include "server/session/change_image.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "server/session/value_text.h"
#include "server/values/args.h"

namespace tarvik::server {

using namespace dml;
using namespace std::string_view_literals;

namespace {

// `s` as a quoted literal after `out`.
void appendQuoted(std::string& out, std::string_view s) {
  out.reserve(out.size() + s.size() + 2);
  out += '\'';
  for (size_t at = 0;;) {
    const size_t q = s.find('\'', at);
    if (q == std::string_view::npos) {
      out.append(s.substr(at));
      break;
    }
    out.append(s.substr(at, q + 1 - at));
    out += '\'';
    at = q + 1;
  }
  out += '\'';
}

std::string dq(const std::string& name) {
  std::string out = "\"";
  for (char c : name) {
    out += c;
    if (c == '"') out += '"';
  }
  return out + "\"";
}

// Columns a condition cannot compare (LOBs, LONG): left out of WHERE.
bool comparable(OraType t) {
  switch (t) {
    case OraType::Clob:
    case OraType::NClob:
    case OraType::Blob:
    case OraType::BFile:
    case OraType::Long:
    case OraType::LongRaw: return false;
    default: return true;
  }
}

// A number's text without the zero before its point ("-0.5" -> "-.5").
std::string tm9Form(std::string n) {
  const size_t at = !n.empty() && n[0] == '-' ? 1 : 0;
  if (n.size() > at + 2 && n[at] == '0' && n[at + 1] == '.') n.erase(at, 1);
  return n;
}

// The literal of a value other than the common cells' after `out`.
void appendValue(std::string& out, const Value& v, OraType t) {
  switch (v.kind()) {
    case Value::Kind::Null: return void(out += "NULL"sv);
    case Value::Kind::Number: return appendQuoted(out, tm9Form(v.raw()));
    case Value::Kind::Date: out += "TO_DATE("sv; break;
    case Value::Kind::Timestamp: out += t == OraType::TimestampTz ? "TO_TIMESTAMP_TZ("sv : "TO_TIMESTAMP("sv; break;
    case Value::Kind::Interval: out += t == OraType::IntervalYM ? "TO_YMINTERVAL("sv : "TO_DSINTERVAL("sv; break;
    case Value::Kind::Binary:
      out += "HEXTORAW('"sv;
      out += values::toHex(reinterpret_cast<const unsigned char*>(v.raw().data()), static_cast<int>(v.raw().size()));
      return void(out += "')"sv);
    default: return appendQuoted(out, v.raw());
  }
  appendQuoted(out, v.raw());
  switch (v.kind()) {
    case Value::Kind::Date: out += ", 'YYYY-MM-DD HH24:MI:SS')"sv; break;
    case Value::Kind::Timestamp:
      out += t == OraType::TimestampTz ? ", 'YYYY-MM-DD HH24:MI:SS.FF TZH:TZM')"sv : ", 'YYYY-MM-DD HH24:MI:SS.FF')"sv;
      break;
    default: out += ')';
  }
}

// The literal of a cell's value after `out`, spelt in place: a change's
// texts are spelt into the same buffers one after another.
void appendLiteral(std::string& out, const Cell& c, const ColumnInfo& col, OraType t) {
  if (c.type == SQLITE_NULL) return void(out += "NULL"sv);
  if (c.type == SQLITE_BLOB && c.s.empty()) {
    if (t == OraType::Clob || t == OraType::NClob) return void(out += "EMPTY_CLOB()"sv);
    if (t == OraType::Blob) return void(out += "EMPTY_BLOB()"sv);
  }
  if (t == OraType::BFile) return void(out += c.s);  // already the BFILENAME(...) call
  // cellValue()'s forms of a row's most common cells, spelt without the value
  // numbers as quoted text in Oracle's own form ('.5'), which the column
  // takes back as the number
  if (c.type == SQLITE_FLOAT) return appendQuoted(out, oracleNumberText(c.d));
  if (c.type == SQLITE_INTEGER) {
    char digits[24];
    const char* end = std::to_chars(digits, digits + sizeof digits, c.i).ptr;
    return appendQuoted(out, std::string_view(digits, static_cast<size_t>(end - digits)));
  }
  const bool dated = t == OraType::Date || t == OraType::Timestamp || t == OraType::TimestampTz ||
                     t == OraType::TimestampLtz;
  if (c.type == SQLITE_TEXT && !dated) return appendQuoted(out, c.s);
  appendValue(out, cellValue(c, col), t);
}

}  // namespace


ChangeTable::ChangeTable(const ObjectInfo& t, const std::vector<ColumnInfo>& cols)
    : id(t.id), owner(t.owner), name(t.name), table(dq(t.owner) + "." + dq(t.name)) {
  columns.reserve(cols.size());
  for (size_t k = 0; k < cols.size(); ++k) {
    ColumnInfo& c = columns.emplace_back();
    c.name = cols[k].name;
    c.dataType = cols[k].dataType;
    quoted.push_back(dq(cols[k].name));
    types.push_back(oraTypeOf(cols[k].dataType));
    lobs = lobs || !comparable(types.back());
    names += (k ? "," : "") + quoted.back();
  }
}

bool ChangeTable::madeFrom(const ObjectInfo& t, const std::vector<ColumnInfo>& cols) const {
  if (t.id != id || t.owner != owner || t.name != name || cols.size() != columns.size()) return false;
  for (size_t k = 0; k < cols.size(); ++k)
    if (cols[k].name != columns[k].name || cols[k].dataType != columns[k].dataType) return false;
  return true;
}

const std::shared_ptr<const ChangeTable>& ChangeTable::of(const ObjectInfo& t, const std::vector<ColumnInfo>& cols) {
  thread_local std::shared_ptr<const ChangeTable> last;
  if (!last || !last->madeFrom(t, cols)) last = std::make_shared<const ChangeTable>(t, cols);
  return last;
}

void ChangeTable::literals(std::vector<std::string>& out, const Cell* r, size_t first, const Cell* other) const {
  out.resize(columns.size());
  for (size_t k = 0; k < columns.size(); ++k) {
    out[k].clear();
    if (!other || comparable(types[k]) || !(other[k + first] == r[k + first]))
      appendLiteral(out[k], r[k + first], columns[k], types[k]);
  }
}

// What appendWhere adds at most, the ROWID left out.
size_t ChangeTable::whereSize(const std::vector<std::string>& lits) const {
  size_t size = 64;
  for (size_t k = 0; k < lits.size(); ++k) size += quoted[k].size() + lits[k].size() + 13;
  return size;
}

// " where "A" = '1' and "B" IS NULL and ": the row's old values, as the
// log names a row beside its ROWID (appended after it: appendRowid).
// Given the row's other image, only the columns whose value differs (an
// UPDATE names the old values of what it changed). A LOB or LONG is
// named nowhere.
void ChangeTable::appendWhere(std::string& where, const Cell* r, size_t first, const std::vector<std::string>& lits,
                              const Cell* other) const {
  where.reserve(where.size() + whereSize(lits));
  where += " where "sv;
  for (size_t k = 0; k < lits.size(); ++k) {
    if (!comparable(types[k]) || (other && other[k + first] == r[k + first])) continue;
    where += quoted[k];
    if (r[k + first].type == SQLITE_NULL) {
      where += " IS NULL"sv;
    } else {
      where += " = "sv;
      where += lits[k];
    }
    where += " and "sv;
  }
}

void ChangeTable::insertText(std::string& text, const std::vector<std::string>& lits) const {
  size_t size = table.size() + names.size() + 24;
  for (const std::string& l : lits) size += l.size() + 1;
  text.clear();
  text.reserve(size);
  text += "insert into "sv;
  text += table;
  text += '(';
  text += names;
  text += ") values ("sv;
  for (size_t k = 0; k < lits.size(); ++k) {
    if (k) text += ',';
    text += lits[k];
  }
  text += ')';
}

void ChangeTable::deleteText(std::string& text, const Cell* r, size_t first, const std::vector<std::string>& lits) const {
  text.assign("delete from "sv);
  text += table;
  appendWhere(text, r, first, lits);
}

bool ChangeTable::differ(const Cell* from, const Cell* to) const {
  for (size_t k = 0; k < columns.size(); ++k)
    if (!(from[k + 1] == to[k + 1])) return true;
  return false;
}

// SET of the columns whose value differs between `from` and `to` (rowid
// first in both), spelt in place after `text`.
void ChangeTable::appendSetList(std::string& text, const Cell* from, const Cell* to, const std::vector<std::string>& toLits) const {
  bool any = false;
  for (size_t k = 0; k < toLits.size(); ++k) {
    if (from[k + 1] == to[k + 1]) continue;
    if (any) text += ", "sv;
    text += quoted[k];
    text += " = "sv;
    text += toLits[k];
    any = true;
  }
}

void ChangeTable::updateText(std::string& text, const Cell* from, const Cell* to,
                             const std::vector<std::string>& fromLits, const std::vector<std::string>& toLits) const {
  // the set list and the row condition in one reservation
  size_t size = table.size() + 16 + whereSize(fromLits);
  for (size_t k = 0; k < toLits.size(); ++k) size += quoted[k].size() + toLits[k].size() + 5;
  text.clear();
  text.reserve(size);
  text += "update "sv;
  text += table;
  text += " set "sv;
  appendSetList(text, from, to, toLits);
  appendWhere(text, from, 1, fromLits, to);
}

bool ChangeTable::uncompared(size_t k) const { return !comparable(types[k]); }

void appendRowid(std::string& where, const std::string& rowid) {
  where += "ROWID = '"sv;
  where += rowid;
  where += '\'';
}

void spellChange(const ChangeTable& t, ChangeOp op, const std::string& rowid, const Cell* before, const Cell* after,
                 size_t first, std::string& redo, std::string& undo) {
  // one record at a time into the same buffers
  thread_local std::vector<std::string> was, now;
  switch (op) {
    case ChangeOp::Insert:
      t.literals(now, after, first);
      t.insertText(redo, now);
      t.deleteText(undo, after, first, now);
      appendRowid(undo, rowid);
      break;
    case ChangeOp::Delete:
      t.literals(was, before, first);
      t.deleteText(redo, before, first, was);
      appendRowid(redo, rowid);
      t.insertText(undo, was);
      break;
    default:
      t.literals(was, before, first, after);
      t.literals(now, after, first, before);
      t.updateText(redo, before, after, was, now);
      appendRowid(redo, rowid);
      t.updateText(undo, after, before, now, was);
      appendRowid(undo, rowid);
      break;
  }
}

namespace {

// A value's tag: its type, and which of its parts follow (those not zero
// or empty), so that it reads back equal to what was written.
constexpr unsigned kHasInteger = 0x10, kHasDouble = 0x20, kHasBytes = 0x40, kTypeMask = 0x0f;
constexpr uint64_t kImageVersion = 1;
constexpr size_t kVarintMost = 10;

// Writes `v` at `p`, seven bits a byte from the lowest; past it.
char* putVarint(char* p, uint64_t v) {
  while (v >= 0x80) {
    *p++ = static_cast<char>((v & 0x7f) | 0x80);
    v >>= 7;
  }
  *p++ = static_cast<char>(v);
  return p;
}

}  // namespace

void ImageWriter::grow(size_t n) { out_.resize(std::max(2 * out_.size(), used_ + n)); }

void ImageWriter::varint(uint64_t v) { used_ = static_cast<size_t>(putVarint(room(kVarintMost), v) - out_.data()); }

void ImageWriter::start(const ChangeTable& t) {
  used_ = 0;
  varint(kImageVersion);
  varint(t.columns.size());
  for (const ColumnInfo& c : t.columns)
    for (const std::string* text : {&c.name, &c.dataType}) {
      varint(text->size());
      std::memcpy(room(text->size()), text->data(), text->size());
      used_ += text->size();
    }
}

void ImageWriter::put(const int64_t* rowid, const Cell* cells, size_t n) {
  // room for the most the row id and each value take
  size_t most = kVarintMost + n * (1 + kVarintMost + sizeof(double) + kVarintMost);
  for (size_t k = 0; k < n; ++k) most += cells[k].s.size();
  char* p = room(most);
  if (rowid) p = putVarint(p, static_cast<uint64_t>(*rowid));
  for (size_t k = 0; k < n; ++k) {
    const Cell& c = cells[k];
    uint64_t bits = 0;
    std::memcpy(&bits, &c.d, sizeof bits);
    const unsigned tag = static_cast<unsigned>(c.type) | (c.i ? kHasInteger : 0) | (bits ? kHasDouble : 0) |
                         (c.s.empty() ? 0 : kHasBytes);
    *p++ = static_cast<char>(tag);
    // zigzag: small negative numbers stay short
    if (c.i) p = putVarint(p, (static_cast<uint64_t>(c.i) << 1) ^ static_cast<uint64_t>(c.i >> 63));
    if (bits) {
      std::memcpy(p, &bits, sizeof bits);
      p += sizeof bits;
    }
    if (!c.s.empty()) {
      p = putVarint(p, c.s.size());
      std::memcpy(p, c.s.data(), c.s.size());
      p += c.s.size();
    }
  }
  used_ = static_cast<size_t>(p - out_.data());
}

bool ImageReader::varint(uint64_t& v) {
  v = 0;
  for (int shift = 0; at_ < in_.size() && shift < 64; shift += 7) {
    const auto b = static_cast<unsigned char>(in_[at_++]);
    v |= static_cast<uint64_t>(b & 0x7f) << shift;
    if (!(b & 0x80)) return true;
  }
  return false;
}

bool ImageReader::text(std::string& s) {
  uint64_t n = 0;
  if (!varint(n) || n > in_.size() - at_) return false;
  s.assign(in_.substr(at_, n));
  at_ += n;
  return true;
}

bool ImageReader::open(std::string_view bytes, const ObjectInfo& table) {
  in_ = bytes;
  at_ = 0;
  table_.reset();
  uint64_t version = 0, n = 0;
  if (!varint(version) || version != kImageVersion || !varint(n) || n > in_.size()) return false;
  std::vector<ColumnInfo> cols(n);
  for (ColumnInfo& c : cols)
    if (!text(c.name) || !text(c.dataType)) return false;
  table_ = std::make_shared<const ChangeTable>(table, cols);
  return true;
}

bool ImageReader::cells(Row& row) {
  const size_t n = table_->columns.size();
  row.resize(n + 1);
  for (size_t k = 1; k <= n; ++k) {
    if (at_ >= in_.size()) return false;
    const auto tag = static_cast<unsigned char>(in_[at_++]);
    Cell& c = row[k];
    c.type = static_cast<int>(tag & kTypeMask);
    uint64_t v = 0;
    c.i = 0;
    if (tag & kHasInteger) {
      if (!varint(v)) return false;
      c.i = static_cast<int64_t>(v >> 1) ^ -static_cast<int64_t>(v & 1);
    }
    c.d = 0;
    if (tag & kHasDouble) {
      if (in_.size() - at_ < sizeof v) return false;
      std::memcpy(&c.d, in_.data() + at_, sizeof c.d);
      at_ += sizeof c.d;
    }
    c.s.clear();
    if ((tag & kHasBytes) && !text(c.s)) return false;
  }
  return true;
}

bool ImageReader::next(ChangeOp op, Row& before, Row& after) {
  if (!table_ || at_ >= in_.size()) return false;
  uint64_t rowid = 0;
  if (!varint(rowid)) return false;
  rowid_ = static_cast<int64_t>(rowid);
  if (op != ChangeOp::Insert && !cells(before)) return false;
  if (op != ChangeOp::Delete && !cells(after)) return false;
  before.resize(std::max<size_t>(before.size(), 1));
  after.resize(std::max<size_t>(after.size(), 1));
  before[0] = after[0] = Cell{SQLITE_INTEGER, rowid_, 0, {}};
  return true;
}

}  // namespace tarvik::server
