// The change log (see change_log.h): the SQL of each change, and writing
// it with its transaction's START and COMMIT into the log's current group.

#include "server/session/change_log.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <utility>

#include "server/engine/sqlite_util.h"
#include "server/session/log_archiver.h"
#include "server/session/log_groups.h"
#include "server/session/server_session.h"
#include "server/session/value_text.h"
#include "server/values/args.h"
#include "server/values/datetime.h"

namespace tarvik::server {

using namespace dml;
using namespace std::string_view_literals;

namespace {

std::atomic<bool> logging{true};

// The INSERT of a change into the table of `group`, made once per group.
const std::string& insertChange(int group) {
  static const auto texts = [] {
    std::vector<std::string> out;
    for (int g = 1; g <= kLogGroups; ++g)
      out.push_back("INSERT INTO " + logGroupTable(g) + "(SCN, CSCN, TIME, XUSN, XSLT, XSQN, SID, \"SERIAL#\", "
                    "USERNAME, OPCODE, \"OBJ#\", SEG_OWNER, SEG_NAME, ROW_ID, SQL_REDO, SQL_UNDO) "
                    "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16)");
    return out;
  }();
  return texts[group - 1];
}

std::string quoted(const std::string& s) {
  std::string out;
  out.reserve(s.size() + 2);
  out += '\'';
  for (char c : s) {
    out += c;
    if (c == '\'') out += '\'';
  }
  out += '\'';
  return out;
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

std::string literalOf(const Cell& c, const ColumnInfo& col, OraType t);

// The end of a row condition: the row's ROWID, as a quoted literal.
void appendRowid(std::string& where, const std::string& rowid) {
  where += "ROWID = '"sv;
  where += rowid;
  where += '\'';
}

}  // namespace

// What a statement's records share: the table's name, its column list and
// each column's type, worked out once for all its rows, and kept with the
// changes until COMMIT spells them.
struct ChangeTable {
  int64_t id = 0;
  std::string owner, name;
  std::vector<ColumnInfo> columns;  // name and type: what a literal needs
  std::string table;                // "OWNER"."NAME"
  std::string names;                // "A","B"
  std::vector<std::string> quoted;
  std::vector<OraType> types;
  bool lobs = false;  // a column no condition compares

  ChangeTable(const ObjectInfo& t, const std::vector<ColumnInfo>& cols)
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

  bool madeFrom(const ObjectInfo& t, const std::vector<ColumnInfo>& cols) const {
    if (t.id != id || t.owner != owner || t.name != name || cols.size() != columns.size()) return false;
    for (size_t k = 0; k < cols.size(); ++k)
      if (cols[k].name != columns[k].name || cols[k].dataType != columns[k].dataType) return false;
    return true;
  }

  // A transaction's statements mostly write one table after another: the
  // thread's last table serves again. Shared, never changed: a journal
  // holds it until its transaction ends.
  static const std::shared_ptr<const ChangeTable>& of(const ObjectInfo& t, const std::vector<ColumnInfo>& cols) {
    thread_local std::shared_ptr<const ChangeTable> last;
    if (!last || !last->madeFrom(t, cols)) last = std::make_shared<const ChangeTable>(t, cols);
    return last;
  }

  // The row's values as literals into `out`. `first`: the row's first
  // value (1 after its rowid). Given the row's other image, a column a
  // condition leaves out (a LOB) is spelt only where the two differ.
  void literals(std::vector<std::string>& out, const Cell* r, size_t first, const Cell* other = nullptr) const {
    out.resize(columns.size());
    for (size_t k = 0; k < columns.size(); ++k)
      if (!other || comparable(types[k]) || !(other[k + first] == r[k + first]))
        out[k] = literalOf(r[k + first], columns[k], types[k]);
      else
        out[k].clear();
  }

  // What appendWhere adds at most, the ROWID left out.
  size_t whereSize(const std::vector<std::string>& lits) const {
    size_t size = 64;
    for (size_t k = 0; k < lits.size(); ++k) size += quoted[k].size() + lits[k].size() + 13;
    return size;
  }

  // " where "A" = '1' and "B" IS NULL and ": the row's old values, as the
  // log names a row beside its ROWID (appended after it: appendRowid).
  // Given the row's other image, only the columns whose value differs (an
  // UPDATE names the old values of what it changed). A LOB or LONG is
  // named nowhere.
  void appendWhere(std::string& where, const Cell* r, size_t first, const std::vector<std::string>& lits,
                   const Cell* other = nullptr) const {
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

  void insertText(std::string& text, const std::vector<std::string>& lits) const {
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

  // Without the ROWID, which appendRowid adds once it is known.
  void deleteText(std::string& text, const Cell* r, size_t first, const std::vector<std::string>& lits) const {
    text.assign("delete from "sv);
    text += table;
    appendWhere(text, r, first, lits);
  }

  // Whether some value differs between `from` and `to` (rowid first in
  // both): an UPDATE that changes none is no change.
  bool differ(const Cell* from, const Cell* to) const {
    for (size_t k = 0; k < columns.size(); ++k)
      if (!(from[k + 1] == to[k + 1])) return true;
    return false;
  }

  // SET of the columns whose value differs between `from` and `to` (rowid
  // first in both), spelt in place after `text`.
  void appendSetList(std::string& text, const Cell* from, const Cell* to, const std::vector<std::string>& toLits) const {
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

  // An UPDATE of the row `from` to `to` (some value differs), without
  // the ROWID.
  void updateText(std::string& text, const Cell* from, const Cell* to, const std::vector<std::string>& fromLits,
                  const std::vector<std::string>& toLits) const {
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
};

ChangeLogWriter::ChangeLogWriter(sqlite3* db, const SessionContext& ctx, int64_t changes)
    : db_(db), ctx_(ctx), log_(currentLog(db)) {
  writeInto(log_.sequence);
  base_ = std::max(topScn(db) + 1, log_.firstChange);
  next_ = base_ + 1;
  commitScn_ = base_ + changes + 1;
}

ChangeLogWriter::ChangeLogWriter(sqlite3* db, const SessionContext& ctx, Pending)
    : db_(db), ctx_(ctx), log_(currentLog(db)), pending_(true) {
  writeInto(log_.sequence);
  base_ = std::max(topScn(db) + 1, log_.firstChange);
  next_ = base_ + 1;
  Stmt tx(db, "INSERT INTO \"SYS.REDOTX$\"(XSQN, SID, \"SERIAL#\") VALUES(?1, ?2, ?3)");
  tx.bind(1, base_).bind(2, int64_t(ctx.sid)).bind(3, int64_t(ctx.serial));
  tx.run();
}

void ChangeLogWriter::writeInto(int64_t sequence) {
  ins_.reset();
  ins_.emplace(db_, insertChange(logGroupOf(sequence)));
}

void ChangeLogWriter::nextWrite() {
  const int64_t was = log_.sequence;
  log_ = currentLog(db_);
  // another write switched the log meanwhile
  if (log_.sequence != was) writeInto(log_.sequence);
  next_ = std::max(next_, topScn(db_) + 1);
}

void ChangeLogWriter::flush() {
  if (!bytes_) return;
  addLogBytes(db_, log_.sequence, bytes_);
  log_.bytes += bytes_;
  bytes_ = 0;
}

void ChangeLogWriter::commit() {
  ChangeRecord r;
  r.op = ChangeOp::Commit;
  r.time = nowText();
  r.redo = "commit";
  nextWrite();
  const int64_t at = next_;
  write(r, at);
  Stmt tx(db_, "UPDATE \"SYS.REDOTX$\" SET CSCN = ?1 WHERE XSQN = ?2");
  tx.bind(1, at).bind(2, base_);
  tx.run();
  flush();
}

void ChangeLogWriter::put(const ChangeRecord& r) { write(r, pending_ ? 0 : commitScn_); }

void ChangeLogWriter::write(const ChangeRecord& r, int64_t commitScn) {
  // the group is full: the log switches before this change
  const int64_t size = static_cast<int64_t>(r.redo.size() + r.undo.size()) + kChangeOverhead;
  if (log_.bytes + bytes_ > 0 && log_.bytes + bytes_ + size > logFileSize()) {
    flush();
    switchLog(db_, logFolderOf(db_), log_, next_);
    log_ = LogPosition{log_.sequence + 1, next_, 0};
    writeInto(log_.sequence);
  }
  bytes_ += size;
  const std::string& user = ctx_.invoker.empty() ? ctx_.user : ctx_.invoker;
  sqlite3_stmt* st = ins_->raw();
  // every parameter is bound again below: no clearing
  sqlite3_reset(st);
  // the texts outlive the step: bound without a copy
  auto text = [&](int i, const std::string& v) {
    sqlite3_bind_text(st, i, v.data(), static_cast<int>(v.size()), SQLITE_STATIC);
  };
  auto textOrNull = [&](int i, const std::string& v) {
    if (v.empty()) sqlite3_bind_null(st, i);
    else text(i, v);
  };
  sqlite3_bind_int64(st, 1, next_++);
  sqlite3_bind_int64(st, 2, commitScn);
  text(3, r.time);
  sqlite3_bind_int64(st, 4, int64_t(ctx_.sid % 10 + 1));
  sqlite3_bind_int64(st, 5, int64_t(ctx_.sid));
  sqlite3_bind_int64(st, 6, base_);
  sqlite3_bind_int64(st, 7, int64_t(ctx_.sid));
  sqlite3_bind_int64(st, 8, int64_t(ctx_.serial));
  text(9, user);
  sqlite3_bind_int64(st, 10, int64_t(static_cast<int>(r.op)));
  if (r.objectId) sqlite3_bind_int64(st, 11, r.objectId);
  else sqlite3_bind_null(st, 11);
  textOrNull(12, r.owner);
  textOrNull(13, r.name);
  textOrNull(14, r.rowid);
  text(15, r.redo);
  textOrNull(16, r.undo);
  ins_->run();
}

namespace {

// A number's text without the zero before its point ("-0.5" -> "-.5").
std::string tm9Form(std::string n) {
  const size_t at = !n.empty() && n[0] == '-' ? 1 : 0;
  if (n.size() > at + 2 && n[at] == '0' && n[at + 1] == '.') n.erase(at, 1);
  return n;
}

std::string literalOf(const Cell& c, const ColumnInfo& col, OraType t) {
  if (c.type == SQLITE_NULL) return "NULL";
  if (c.type == SQLITE_BLOB && c.s.empty()) {
    if (t == OraType::Clob || t == OraType::NClob) return "EMPTY_CLOB()";
    if (t == OraType::Blob) return "EMPTY_BLOB()";
  }
  if (t == OraType::BFile) return c.s;  // already the BFILENAME(...) call
  // cellValue()'s forms of a row's most common cells, spelt without the value
  // numbers as quoted text in Oracle's own form ('.5'), which the column
  // takes back as the number
  if (c.type == SQLITE_FLOAT) return quoted(oracleNumberText(c.d));
  if (c.type == SQLITE_INTEGER) return quoted(std::to_string(c.i));
  if (c.type == SQLITE_TEXT && t != OraType::Date && t != OraType::Timestamp && t != OraType::TimestampTz &&
      t != OraType::TimestampLtz)
    return quoted(c.s);
  Value v = cellValue(c, col);
  switch (v.kind()) {
    case Value::Kind::Null: return "NULL";
    case Value::Kind::Number: return quoted(tm9Form(v.raw()));
    case Value::Kind::Date: return "TO_DATE(" + quoted(v.raw()) + ", 'YYYY-MM-DD HH24:MI:SS')";
    case Value::Kind::Timestamp:
      if (t == OraType::TimestampTz) return "TO_TIMESTAMP_TZ(" + quoted(v.raw()) + ", 'YYYY-MM-DD HH24:MI:SS.FF TZH:TZM')";
      return "TO_TIMESTAMP(" + quoted(v.raw()) + ", 'YYYY-MM-DD HH24:MI:SS.FF')";
    case Value::Kind::Interval:
      return (t == OraType::IntervalYM ? "TO_YMINTERVAL(" : "TO_DSINTERVAL(") + quoted(v.raw()) + ")";
    case Value::Kind::Binary:
      return "HEXTORAW('" +
             values::toHex(reinterpret_cast<const unsigned char*>(v.raw().data()), static_cast<int>(v.raw().size())) +
             "')";
    default: return quoted(v.raw());
  }
}

}  // namespace

std::string changeLiteral(const Cell& c, const ColumnInfo& col) { return literalOf(c, col, oraTypeOf(col.dataType)); }

namespace {

ChangeRecord record(const ObjectInfo& t, ChangeOp op, const std::string& time) {
  ChangeRecord r;
  r.op = op;
  r.objectId = t.id;
  r.owner = t.owner;
  r.name = t.name;
  r.time = time;
  return r;
}

// A time as nowText() spells it.
std::string timeText(std::time_t t) {
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
  return buf;
}

}  // namespace

uint32_t ChangeJournal::source(const ObjectInfo& t, const std::vector<ColumnInfo>& cols, uint64_t columns) {
  const std::time_t now = std::time(nullptr);
  // the same stamp: the same table and columns as the last source's, not compared again
  if (columns && !sources_.empty() && sources_.back().columns == columns) {
    if (sources_.back().time != now) sources_.push_back(Source{sources_.back().table, now, columns});
    return static_cast<uint32_t>(sources_.size() - 1);
  }
  const std::shared_ptr<const ChangeTable>& table = ChangeTable::of(t, cols);
  if (sources_.empty() || sources_.back().table != table || sources_.back().time != now)
    sources_.push_back(Source{table, now, columns});
  else
    sources_.back().columns = columns;
  return static_cast<uint32_t>(sources_.size() - 1);
}

const Cell* ChangeJournal::Cells::take(Row& r, size_t n) {
  if (blocks_.empty() || blocks_.back().capacity() - blocks_.back().size() < n) {
    // blocks double up to a bound: a short transaction keeps little, a
    // long one allocates rarely
    const size_t last = blocks_.empty() ? 0 : blocks_.back().capacity();
    blocks_.emplace_back().reserve(std::max(n, std::clamp<size_t>(2 * last, 64, 4096)));
  }
  std::vector<Cell>& b = blocks_.back();
  const size_t at = b.size();
  for (size_t k = 0; k < n; ++k) b.push_back(std::move(r[k]));
  return b.data() + at;
}

void ChangeJournal::Cells::cut(Mark m) {
  blocks_.resize(std::min<size_t>(blocks_.size(), m.blocks));
  if (!blocks_.empty() && m.blocks == blocks_.size()) blocks_.back().resize(std::min(blocks_.back().size(), m.last));
}

ChangeJournal::Change& ChangeJournal::add(ChangeOp op, uint32_t source, int64_t rowid) {
  Change& c = changes_.emplace_back();
  c.op = op;
  c.source = source;
  c.rowid = rowid;
  c.cells = cells_.mark();
  return c;
}

void ChangeJournal::truncate(size_t n) {
  if (n >= changes_.size()) return;
  cells_.cut(changes_[n].cells);
  changes_.resize(n);
}

void ChangeJournal::addRows(const ObjectInfo& t, const std::vector<ColumnInfo>& cols, ChangeOp op, Rows& before,
                            Rows& after, uint64_t columns) {
  if (t.temporary || !logging) return;
  const uint32_t from = source(t, cols, columns);
  const ChangeTable& table = *sources_[from].table;
  const size_t width = table.columns.size() + 1;
  if (op == ChangeOp::Delete) {
    for (auto& r : before) {
      Change& c = add(op, from, r[0].i);
      c.before = cells_.take(r, width);
    }
  } else {
    for (size_t i = 0; i < before.size() && i < after.size(); ++i) {
      Row& was = before[i];
      Row& now = after[i];
      if (!table.differ(was.data(), now.data())) continue;
      // a value no condition compares (a LOB) that both images hold is
      // spelt nowhere: kept as NULL in both, so a large LOB is not kept
      if (table.lobs)
        for (size_t k = 0; k < table.columns.size(); ++k)
          if (!comparable(table.types[k]) && now[k + 1] == was[k + 1]) was[k + 1] = now[k + 1] = Cell{};
      Change& c = add(op, from, was[0].i);
      c.before = cells_.take(was, width);
      c.after = cells_.take(now, width);
    }
  }
}

void ChangeJournal::addInsertedRows(const ObjectInfo& t, const std::vector<ColumnInfo>& cols, Rows& rows,
                                    const std::vector<int64_t>& rowids, uint64_t columns) {
  if (t.temporary || !logging) return;
  const uint32_t from = source(t, cols, columns);
  const size_t width = sources_[from].table->columns.size();
  for (size_t i = 0; i < rows.size() && i < rowids.size(); ++i) add(ChangeOp::Insert, from, rowids[i]).after =
      cells_.take(rows[i], width);
}

std::vector<ChangeRecord> ChangeJournal::insertRecords(const ObjectInfo& t, const std::vector<ColumnInfo>& cols,
                                                       const Rows& rows) {
  std::vector<ChangeRecord> out;
  if (t.temporary || !logging) return out;
  const ChangeTable& texts = *ChangeTable::of(t, cols);
  const std::string time = nowText();
  out.reserve(rows.size());
  std::vector<std::string> lits;
  for (const auto& r : rows) {
    texts.literals(lits, r.data(), 0);
    ChangeRecord& rec = out.emplace_back(record(t, ChangeOp::Insert, time));
    texts.insertText(rec.redo, lits);
    texts.deleteText(rec.undo, r.data(), 0, lits);
  }
  return out;
}

void placeRowid(ChangeRecord& r, int64_t objectId, int64_t rowid) {
  r.rowid = formatRowid(objectId, rowid);
  appendRowid(r.undo, r.rowid);
}

void ChangeJournal::addInserts(std::vector<ChangeRecord> records, int64_t objectId, const std::vector<int64_t>& rowids) {
  for (size_t i = 0; i < records.size() && i < rowids.size(); ++i) {
    placeRowid(records[i], objectId, rowids[i]);
    add(ChangeOp::Insert, 0, 0).spelt = std::make_unique<ChangeRecord>(std::move(records[i]));
  }
}

ChangeJournal* ChangeJournal::find(ServerSession& s) { return static_cast<ChangeJournal*>(s.extension("REDO")); }

ChangeJournal& ChangeJournal::of(ServerSession& s) {
  if (auto* j = find(s)) return *j;
  return static_cast<ChangeJournal&>(s.setExtension("REDO", std::make_unique<ChangeJournal>(&s.context())));
}

// The texts are spelt here, in COMMIT's write transaction, one record at a
// time into the same buffers.
void ChangeJournal::apply(sqlite3* db) {
  if (changes_.empty()) return;
  ChangeLogWriter log(db, *ctx_, static_cast<int64_t>(changes_.size()));
  ChangeRecord r;
  std::vector<std::string> was, now;
  const ChangeTable* named = nullptr;
  std::time_t shown = 0;
  for (const Change& c : changes_) {
    if (c.spelt) {
      log.put(*c.spelt);
      continue;
    }
    const Source& from = sources_[c.source];
    const ChangeTable& t = *from.table;
    if (&t != named) {
      r.objectId = t.id;
      r.owner = t.owner;
      r.name = t.name;
      named = &t;
    }
    if (r.time.empty() || from.time != shown) {
      r.time = timeText(from.time);
      shown = from.time;
    }
    r.op = c.op;
    r.rowid = formatRowid(t.id, c.rowid);
    switch (c.op) {
      case ChangeOp::Insert:
        t.literals(now, c.after, 0);
        t.insertText(r.redo, now);
        t.deleteText(r.undo, c.after, 0, now);
        appendRowid(r.undo, r.rowid);
        break;
      case ChangeOp::Delete:
        t.literals(was, c.before, 1);
        t.deleteText(r.redo, c.before, 1, was);
        appendRowid(r.redo, r.rowid);
        t.insertText(r.undo, was);
        break;
      default:
        t.literals(was, c.before, 1, c.after);
        t.literals(now, c.after, 1, c.before);
        t.updateText(r.redo, c.before, c.after, was, now);
        appendRowid(r.redo, r.rowid);
        t.updateText(r.undo, c.after, c.before, now, was);
        appendRowid(r.undo, r.rowid);
        break;
    }
    log.put(r);
  }
  log.flush();
}

Rows rowImages(ServerSession& s, const ObjectInfo& t, const std::vector<ColumnInfo>& cols, const Rows& rows) {
  const StoredRows visible = s.visibleRows(t);
  const std::string rowid = visible.rowid("v");
  std::string list = rowid;
  for (const auto& c : cols) list += ", v." + quoteStore(c.name);
  Stmt q(s.db(), "SELECT " + list + " FROM " + visible.from("v") + " WHERE " + rowid + " = ?");
  Rows out;
  out.reserve(rows.size());
  for (const auto& r : rows) {
    q.reset();
    sqlite3_bind_int64(q.raw(), 1, r[0].i);
    if (!q.step()) continue;
    Row img;
    img.reserve(cols.size() + 1);
    for (int k = 0; k <= static_cast<int>(cols.size()); ++k) img.push_back(readCell(q.raw(), k));
    out.push_back(std::move(img));
  }
  return out;
}

void setChangeLogging(bool on) { logging = on; }
bool changeLogging() { return logging; }

void logDdl(sqlite3* db, const SessionContext& ctx, const std::string& text) {
  if (!logging) return;
  ChangeRecord r;
  r.op = ChangeOp::Ddl;
  r.time = nowText();
  r.redo = maskPasswords(text);
  WriteTxn txn(db);
  ChangeLogWriter log(db, ctx, 1);
  log.put(r);
  log.flush();
  txn.commit();
}

void switchLogFile(sqlite3* db, bool switching) {
  WriteTxn txn(db);
  const std::string folder = logFolderOf(db);
  if (switching) {
    const LogPosition cur = currentLog(db);
    switchLog(db, folder, cur, std::max(topScn(db) + 1, cur.firstChange));
  }
  archiveAwaiting(db, folder);
  txn.commit();
}

int64_t currentScn(sqlite3* db) { return std::max(topScn(db), currentLog(db).firstChange - 1); }

}  // namespace tarvik::server

namespace tarvik::server {

namespace {

// The stored form of a DATE or TIMESTAMP argument, cut to the seconds the
// log keeps; empty when the text is no date.
std::string secondsOf(sqlite3_value* v) {
  const auto* p = sqlite3_value_text(v);
  std::string text = p ? reinterpret_cast<const char*>(p) : "";
  const auto dt = values::parseStored(text);
  if (!dt) return std::string();
  return values::toStoredAs(*dt, values::DateKind::Date);
}

// The oldest SCN and time the log can answer for.
std::pair<int64_t, std::string> oldestMapping(sqlite3* db) {
  Stmt s(db, "SELECT \"FIRST_CHANGE#\", FIRST_TIME FROM \"SYS.LOGSEQ$\" ORDER BY \"SEQUENCE#\" LIMIT 1");
  if (!s.step()) return {1, std::string()};
  return {s.getInt(0), s.getText(1)};
}

// SCN_TO_TIMESTAMP(scn): the time of the last commit at or before the SCN
// (the start of its log sequence when none committed there yet).
void fnScnToTimestamp(sqlite3_context* c, int, sqlite3_value** v) {
  if (sqlite3_value_type(v[0]) == SQLITE_NULL) return sqlite3_result_null(c);
  sqlite3* db = sqlite3_context_db_handle(c);
  try {
    const char* text = reinterpret_cast<const char*>(sqlite3_value_text(v[0]));
    char* end = nullptr;
    const double asked = std::strtod(text ? text : "", &end);
    const auto [oldest, oldestTime] = oldestMapping(db);
    if (!text || end == text || asked < double(oldest) || asked > double(currentScn(db)))
      return sqlite3_result_error(c, "ORA-08181: specified number is not a valid system change number", -1);
    const auto scn = static_cast<int64_t>(asked);
    std::string time;
    static const std::string lastCommit = newestChangeQuery("TIME", "CSCN > 0 AND CSCN <= ?1");
    Stmt commit(db, lastCommit);
    commit.bind(1, scn);
    if (commit.step()) {
      time = commit.getText(0);
    } else {
      Stmt seq(db, "SELECT FIRST_TIME FROM \"SYS.LOGSEQ$\" WHERE \"FIRST_CHANGE#\" <= ?1 "
                   "ORDER BY \"SEQUENCE#\" DESC LIMIT 1");
      seq.bind(1, scn);
      time = seq.step() ? seq.getText(0) : oldestTime;
    }
    const auto dt = values::parseStored(time);
    if (!dt) return sqlite3_result_error(c, "ORA-08181: specified number is not a valid system change number", -1);
    const std::string out = values::toStoredAs(*dt, values::DateKind::Timestamp);
    sqlite3_result_text(c, out.c_str(), -1, SQLITE_TRANSIENT);
  } catch (const std::exception& e) {
    sqlite3_result_error(c, e.what(), -1);
  }
}

// TIMESTAMP_TO_SCN(time): the SCN of the last commit at or before the
// time; the current SCN for a time after the last commit.
void fnTimestampToScn(sqlite3_context* c, int, sqlite3_value** v) {
  if (sqlite3_value_type(v[0]) == SQLITE_NULL) return sqlite3_result_null(c);
  sqlite3* db = sqlite3_context_db_handle(c);
  try {
    const std::string asked = secondsOf(v[0]);
    const auto [oldest, oldestTime] = oldestMapping(db);
    const std::string now = nowText();
    if (asked.empty() || asked < oldestTime || asked > now)
      return sqlite3_result_error(c, "ORA-08180: no snapshot found based on specified time", -1);
    static const std::string newestTime = newestChangeQuery("TIME", "1");
    Stmt newest(db, newestTime);
    if (!newest.step() || asked >= newest.getText(0)) return sqlite3_result_int64(c, currentScn(db));
    static const std::string commitBefore = newestChangeQuery("CSCN", "TIME <= ?1 AND CSCN > 0");
    Stmt commit(db, commitBefore);
    commit.bind(1, asked);
    if (commit.step()) return sqlite3_result_int64(c, commit.getInt(0));
    Stmt seq(db, "SELECT \"FIRST_CHANGE#\" FROM \"SYS.LOGSEQ$\" WHERE FIRST_TIME <= ?1 "
                 "ORDER BY \"SEQUENCE#\" DESC LIMIT 1");
    seq.bind(1, asked);
    sqlite3_result_int64(c, seq.step() ? seq.getInt(0) : oldest);
  } catch (const std::exception& e) {
    sqlite3_result_error(c, e.what(), -1);
  }
}

}  // namespace

void registerScnFunctions(sqlite3* db) {
  sqlite3_create_function(db, "ORA_SCN_TO_TIMESTAMP", 1, SQLITE_UTF8, nullptr, fnScnToTimestamp, nullptr, nullptr);
  sqlite3_create_function(db, "ORA_TIMESTAMP_TO_SCN", 1, SQLITE_UTF8, nullptr, fnTimestampToScn, nullptr, nullptr);
}

}  // namespace tarvik::server
