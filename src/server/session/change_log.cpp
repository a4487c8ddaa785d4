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

// One switch for the whole process, atomic because sessions on other threads may read it while it
// is set. It is tested where changes are gathered and in logDdl(), not in apply(): changes already
// in a journal are still written after logging is turned off.
std::atomic<bool> logging{true};

// The INSERT of a change into the table of `group`, made once per group.
const std::string& insertChange(int group) {
  // Built once, on first use, and kept for good, so the returned reference stays valid. Groups
  // count from 1 and the vector from 0: group 3 is texts[2].
  static const auto texts = [] {
    std::vector<std::string> out;
    for (int g = 1; g <= kLogGroups; ++g)
      out.push_back("INSERT INTO " + logGroupTable(g) + "(SCN, CSCN, TIME, XUSN, XSLT, XSQN, SID, \"SERIAL#\", "
                    "USERNAME, OPCODE, \"OBJ#\", SEG_OWNER, SEG_NAME, ROW_ID, SQL_REDO, SQL_UNDO, CHANGES, IMAGE) "
                    "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18)");
    return out;
  }();
  return texts[group - 1];
}

}  // namespace

// Lays out the transaction's SCNs before anything is written, so that each record can carry its
// commit's SCN. With topScn 100, a log that begins at 90 and 3 changes, base_ is 101, the changes
// take 102 to 104 and the commit 105. `changes` must therefore be the full number of changes to
// come.
ChangeLogWriter::ChangeLogWriter(sqlite3* db, const SessionContext& ctx, int64_t changes)
    : db_(db), ctx_(ctx), log_(currentLog(db)) {
  writeInto(log_.sequence);
  base_ = std::max(topScn(db) + 1, log_.firstChange);
  next_ = base_ + 1;
  commitScn_ = base_ + changes + 1;
}

// For a transaction whose number of changes is not known yet: put() and putImage() write CSCN 0,
// and a row in SYS.REDOTX$ under base_ stands for the transaction until commit() fills in its
// CSCN.
ChangeLogWriter::ChangeLogWriter(sqlite3* db, const SessionContext& ctx, Pending)
    : db_(db), ctx_(ctx), log_(currentLog(db)), pending_(true) {
  writeInto(log_.sequence);
  base_ = std::max(topScn(db) + 1, log_.firstChange);
  next_ = base_ + 1;
  Stmt tx(db, "INSERT INTO \"SYS.REDOTX$\"(XSQN, SID, \"SERIAL#\") VALUES(?1, ?2, ?3)");
  tx.bind(1, base_).bind(2, int64_t(ctx.sid)).bind(3, int64_t(ctx.serial));
  tx.run();
}

// The statement names one group's table, so it has to be prepared again whenever the log's
// sequence changes.
void ChangeLogWriter::writeInto(int64_t sequence) {
  ins_.reset();
  ins_.emplace(db_, insertChange(logGroupOf(sequence)));
}

void ChangeLogWriter::nextWrite() {
  const int64_t was = log_.sequence;
  log_ = currentLog(db_);
  // another write switched the log meanwhile
  if (log_.sequence != was) writeInto(log_.sequence);
  // Other writers may have used SCNs since this one last wrote. With next_ at 50 and topScn at 57
  // the next change takes 58; the max keeps next_ from going back.
  next_ = std::max(next_, topScn(db_) + 1);
}

// Adds the bytes gathered since the last flush to the log's stored size. Until then only this
// writer counts them, as log_.bytes + bytes_, so it has to run after the last record and before a
// switch.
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
  // Taken after nextWrite(), which may raise it, and before write(), which moves it on. The commit
  // record thus has its own SCN as its CSCN, and the transaction's row gets the same number.
  const int64_t at = next_;
  write(r, at);
  Stmt tx(db_, "UPDATE \"SYS.REDOTX$\" SET CSCN = ?1 WHERE XSQN = ?2");
  tx.bind(1, at).bind(2, base_);
  tx.run();
  flush();
}

void ChangeLogWriter::put(const ChangeRecord& r) { write(r, pending_ ? 0 : commitScn_); }

void ChangeLogWriter::putImage(const ChangeRecord& head, std::string_view image, int64_t count) {
  write(head, pending_ ? 0 : commitScn_, &image, count);
}

void ChangeLogWriter::write(const ChangeRecord& r, int64_t commitScn, const std::string_view* image, int64_t count) {
  // the group is full: the log switches before this change
  const int64_t size =
      static_cast<int64_t>(r.redo.size() + r.undo.size() + (image ? image->size() : 0)) + kChangeOverhead;
  // The first test lets an empty group take a change of any size, since switching again would gain
  // no room. With a limit of 1000 and 900 bytes used, a change of 150 switches and one of 100
  // still fits.
  if (log_.bytes + bytes_ > 0 && log_.bytes + bytes_ + size > logFileSize()) {
    // Must come before the switch: it books the bytes under the old sequence and brings log_.bytes
    // up to date for switchLog().
    flush();
    switchLog(db_, logFolderOf(db_), log_, next_);
    log_ = LogPosition{log_.sequence + 1, next_, 0};
    writeInto(log_.sequence);
  }
  // Counted only after a possible switch, so the bytes go to the group that holds the record.
  bytes_ += size;
  const std::string& user = ctx_.invoker.empty() ? ctx_.user : ctx_.invoker;
  sqlite3_stmt* st = ins_->raw();
  // every parameter is bound again below: no clearing
  sqlite3_reset(st);
  // the texts outlive the step: bound without a copy
  auto text = [&](int i, const std::string& v) {
    sqlite3_bind_text(st, i, v.data(), static_cast<int>(v.size()), SQLITE_STATIC);
  };
  // Parts a record lacks are stored as NULL: a commit record, for one, has no owner, name, row id
  // or undo.
  auto textOrNull = [&](int i, const std::string& v) {
    if (v.empty()) sqlite3_bind_null(st, i);
    else text(i, v);
  };
  sqlite3_bind_int64(st, 1, next_);
  // A record takes one SCN per change it holds, though only the first is stored. An image of 40
  // changes written at 200 stands for 200 to 239, and the next record gets 240.
  next_ += count;
  sqlite3_bind_int64(st, 2, commitScn);
  text(3, r.time);
  sqlite3_bind_int64(st, 4, int64_t(ctx_.sid % 10 + 1));
  sqlite3_bind_int64(st, 5, int64_t(ctx_.sid));
  // base_ is the transaction's number: its records share it as XSQN, and it is the key of its row
  // in SYS.REDOTX$.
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
  textOrNull(15, r.redo);
  textOrNull(16, r.undo);
  if (image) {
    sqlite3_bind_int64(st, 17, count);
    sqlite3_bind_blob(st, 18, image->data(), static_cast<int>(image->size()), SQLITE_STATIC);
  } else {
    // Bound to NULL explicitly, because the reset above keeps the bindings and a former image
    // would otherwise be stored again.
    sqlite3_bind_null(st, 17);
    sqlite3_bind_null(st, 18);
  }
  ins_->run();
}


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

// Returns the index of the entry for this table in this second, adding one when either has
// changed. Changes hold the index instead of a table and time of their own. A `columns` of 0 is no
// stamp, so the table is then compared in full.
uint32_t ChangeJournal::source(const ObjectInfo& t, const std::vector<ColumnInfo>& cols, uint64_t columns) {
  const std::time_t now = std::time(nullptr);
  // the same stamp: the same table and columns as the last source's, not compared again
  if (columns && !sources_.empty() && sources_.back().columns == columns) {
    // Same table but a later second: the new entry shares the ChangeTable and differs only in its
    // time.
    if (sources_.back().time != now) sources_.push_back(Source{sources_.back().table, now, columns});
    return static_cast<uint32_t>(sources_.size() - 1);
  }
  const std::shared_ptr<const ChangeTable>& table = ChangeTable::of(t, cols);
  // Comparing pointers is enough, as ChangeTable::of() returns the same object only while the id,
  // names and column types match.
  if (sources_.empty() || sources_.back().table != table || sources_.back().time != now)
    sources_.push_back(Source{table, now, columns});
  else
    sources_.back().columns = columns;
  // The last entry is the one found or added, in both branches above.
  return static_cast<uint32_t>(sources_.size() - 1);
}

// Moves the first `n` cells of `r` into the journal and returns where they begin. A block is never
// filled past its reserved capacity, so its cells stay put and the pointers kept in changes remain
// valid.
const Cell* ChangeJournal::Cells::take(Row& r, size_t n) {
  if (blocks_.empty() || blocks_.back().capacity() - blocks_.back().size() < n) {
    // blocks double up to a bound: a short transaction keeps little, a
    // long one allocates rarely
    const size_t last = blocks_.empty() ? 0 : blocks_.back().capacity();
    // Blocks hold 64 cells, then 128, 256 and so on up to 4096; a row wider than that gets a block
    // of its own width.
    blocks_.emplace_back().reserve(std::max(n, std::clamp<size_t>(2 * last, 64, 4096)));
  }
  std::vector<Cell>& b = blocks_.back();
  const size_t at = b.size();
  for (size_t k = 0; k < n; ++k) b.push_back(std::move(r[k]));
  return b.data() + at;
}

// Goes back to a mark: later blocks are dropped and the marked one is shortened. For a mark of 2
// blocks with 10 cells in the last, a third block goes and the second keeps 10. Shrinking does not
// reallocate, so pointers to the cells kept stay valid.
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

// Keeps the first `n` changes and does nothing when there are no more than that. The cells are cut
// first, because the mark is read from the first change to be dropped. Sources stay, so the
// indexes in the kept changes still hold.
void ChangeJournal::truncate(size_t n) {
  if (n >= changes_.size()) return;
  cells_.cut(changes_[n].cells);
  changes_.resize(n);
}

// Empties the rows it is given: their cells are moved into the journal, not copied. Cell 0 of each
// row is its rowid. A DELETE reads only `before`; otherwise before[i] and after[i] must be the
// same row.
void ChangeJournal::addRows(const ObjectInfo& t, const std::vector<ColumnInfo>& cols, ChangeOp op, Rows& before,
                            Rows& after, uint64_t columns) {
  if (t.temporary || !logging) return;
  const uint32_t from = source(t, cols, columns);
  const ChangeTable& table = *sources_[from].table;
  // One more than the columns, for the rowid in front.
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
      // An UPDATE that sets a row to the values it already had leaves no change and uses no SCN.
      if (!table.differ(was.data(), now.data())) continue;
      // a value no condition compares (a LOB) that both images hold is
      // spelt nowhere: kept as NULL in both, so a large LOB is not kept
      if (table.lobs)
        for (size_t k = 0; k < table.columns.size(); ++k)
          if (table.uncompared(k) && now[k + 1] == was[k + 1]) was[k + 1] = now[k + 1] = Cell{};
      Change& c = add(op, from, was[0].i);
      c.before = cells_.take(was, width);
      c.after = cells_.take(now, width);
    }
  }
}

// These rows have no rowid cell: the values start at cell 0 and rowids[i] belongs to rows[i].
// putRun() relies on this and reads an insert's cells without skipping one.
void ChangeJournal::addInsertedRows(const ObjectInfo& t, const std::vector<ColumnInfo>& cols, Rows& rows,
                                    const std::vector<int64_t>& rowids, uint64_t columns) {
  if (t.temporary || !logging) return;
  const uint32_t from = source(t, cols, columns);
  const size_t width = sources_[from].table->columns.size();
  for (size_t i = 0; i < rows.size() && i < rowids.size(); ++i) add(ChangeOp::Insert, from, rowids[i]).after =
      cells_.take(rows[i], width);
}

// Spells the texts before the rows have their row ids. Each undo is left ending in " where " or "
// and ", for placeRowid() to complete. The result is empty for a temporary table or with logging
// off, and addInserts() then adds nothing.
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

// To be called once per record: it appends to the undo text, so a second call would add a second
// ROWID condition.
void placeRowid(ChangeRecord& r, int64_t objectId, int64_t rowid) {
  r.rowid = formatRowid(objectId, rowid);
  appendRowid(r.undo, r.rowid);
}

void ChangeJournal::addInserts(std::vector<ChangeRecord> records, int64_t objectId, const std::vector<int64_t>& rowids) {
  for (size_t i = 0; i < records.size() && i < rowids.size(); ++i) {
    placeRowid(records[i], objectId, rowids[i]);
    // The zeros for source and row id are never read: apply() writes a spelt record as it stands,
    // and putRun() stops in front of one.
    add(ChangeOp::Insert, 0, 0).spelt = std::make_unique<ChangeRecord>(std::move(records[i]));
  }
}

ChangeJournal* ChangeJournal::find(ServerSession& s) { return static_cast<ChangeJournal*>(s.extension("REDO")); }

// Creates the session's journal on first use. The journal keeps a pointer to the session's
// context, which apply() reads for the user and session numbers.
ChangeJournal& ChangeJournal::of(ServerSession& s) {
  if (auto* j = find(s)) return *j;
  return static_cast<ChangeJournal&>(s.setExtension("REDO", std::make_unique<ChangeJournal>(&s.context())));
}

// Written as images, a run of a statement's changes in each: their texts
// are spelt when the log is read.
void ChangeJournal::apply(sqlite3* db) {
  // A transaction without changes takes no SCN and leaves the log untouched.
  if (changes_.empty()) return;
  ChangeLogWriter log(db, *ctx_, static_cast<int64_t>(changes_.size()));
  ImageWriter image;
  for (size_t i = 0; i < changes_.size();) {
    if (changes_[i].spelt) log.put(*changes_[i++].spelt);
    else i = putRun(log, i, image);
  }
  log.flush();
}

size_t ChangeJournal::putRun(ChangeLogWriter& log, size_t i, ImageWriter& image) {
  const Change& first = changes_[i];
  const Source& from = sources_[first.source];
  const ChangeTable& t = *from.table;
  ChangeRecord head;
  head.op = first.op;
  head.objectId = t.id;
  head.owner = t.owner;
  head.name = t.name;
  head.time = timeText(from.time);
  image.start(t);
  const size_t width = t.columns.size();
  // an image stays a small part of a group, so groups switch near their size
  const size_t most = static_cast<size_t>(std::clamp<int64_t>(logFileSize() / 16, 256, 65536));
  const size_t begun = i;
  const size_t last = std::min(changes_.size(), begun + static_cast<size_t>(kChangesPerImage));
  // walked by iterator: the deque's index costs a division a step
  for (auto c = changes_.begin() + static_cast<std::ptrdiff_t>(i); i < last && image.bytes().size() < most; ++i, ++c) {
    // The head names one operation, table and time for the whole image, so a change that differs
    // in any of them starts a new one.
    if (c->spelt || c->op != first.op || c->source != first.source) break;
    // Values only: an insert's cells begin with them, while the other rows have their rowid cell
    // skipped.
    if (c->op == ChangeOp::Insert) image.addRow(c->rowid, c->after, width);
    else image.addRow(c->rowid, c->before + 1, width);
    // The new values follow the old ones without a second row id, the order in which
    // ImageReader::next() reads them.
    if (c->op == ChangeOp::Update) image.addCells(c->after + 1, width);
  }
  log.putImage(head, image.bytes(), static_cast<int64_t>(i - begun));
  return i;
}

// Reads the rows as they are stored now, found by the rowid in cell 0. A row no longer visible is
// left out, so the result can be shorter than `rows`.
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
    // Up to and including cols.size(), because column 0 of the query is the rowid.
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
  // Masked before it becomes a record, since the log keeps the statement's text for its readers.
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
    // The new log begins at the SCN a writer would take next. The max matters for a log without
    // records, whose first SCN may lie above topScn.
    switchLog(db, folder, cur, std::max(topScn(db) + 1, cur.firstChange));
  }
  archiveAwaiting(db, folder);
  txn.commit();
}

// One below what the next writer takes as its base. If the log begins at 1000 and nothing is
// written in it yet, this is 999.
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
  // With no log sequence the time is empty, and as no text sorts before an empty one, the lower
  // time limit then refuses nothing.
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
    // Compared as doubles before the conversion to an integer, so a number such as 1e30 is refused
    // instead of overflowing.
    if (!text || end == text || asked < double(oldest) || asked > double(currentScn(db)))
      return sqlite3_result_error(c, "ORA-08181: specified number is not a valid system change number", -1);
    const auto scn = static_cast<int64_t>(asked);
    std::string time;
    // CSCN > 0 passes over records written while their transaction was pending; the commit record
    // that ends such a transaction has a CSCN and is found.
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
    // An exception must not leave through SQLite's C code, so it becomes the SQL function's error.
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
    // Times are compared as text, which works because year to second are written in falling order
    // at fixed widths.
    if (asked.empty() || asked < oldestTime || asked > now)
      return sqlite3_result_error(c, "ORA-08180: no snapshot found based on specified time", -1);
    static const std::string newestTime = newestChangeQuery("TIME", "1");
    Stmt newest(db, newestTime);
    // Here the newest record of any kind counts, committed or not. An empty log also answers with
    // the current SCN.
    if (!newest.step() || asked >= newest.getText(0)) return sqlite3_result_int64(c, currentScn(db));
    static const std::string commitBefore = newestChangeQuery("CSCN", "TIME <= ?1 AND CSCN > 0");
    Stmt commit(db, commitBefore);
    commit.bind(1, asked);
    // With commits at 10:00:05 and 10:00:09, asking for 10:00:07 gives the SCN of the first.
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

// SQLite keeps functions per connection, so each connection that uses them needs this call. They
// are not declared deterministic, as their results change while the log grows.
void registerScnFunctions(sqlite3* db) {
  sqlite3_create_function(db, "ORA_SCN_TO_TIMESTAMP", 1, SQLITE_UTF8, nullptr, fnScnToTimestamp, nullptr, nullptr);
  sqlite3_create_function(db, "ORA_TIMESTAMP_TO_SCN", 1, SQLITE_UTF8, nullptr, fnTimestampToScn, nullptr, nullptr);
}

}  // namespace tarvik::server
