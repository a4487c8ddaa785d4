#pragma once
// The statements a transaction's writes run on one table's overlay,
// prepared at their first use and kept with the overlay: every single-row
// statement of a transaction would otherwise find or prepare each of them
// again. They name the overlay's TEMP tables, so they go with it (COMMIT,
// ROLLBACK, the failed statement that made it, the session's end).

#include <sqlite3.h>

#include <array>
#include <cstdint>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "server/engine/catalog.h"
#include "server/engine/sqlite_util.h"
#include "server/session/dml_rows.h"
#include "server/session/kept_store.h"
#include "server/session/row_query_shape.h"

namespace tarvik::server {

struct Overlay;
namespace dml {
struct Cell;
}

// The keys an overlay's pending rows may hold, per unique key of the table:
// a count per mark of the key of every row ever put (none is taken off when
// a row goes or changes, so it only counts more). A row whose key's marks
// no other row counts holds a key no other pending row has, and its unique
// check asks the committed rows alone. Keys SQLite takes as equal once
// stored meet: NULL has one mark; a number, or a text that reads as one
// (which a numeric column stores as that number, or which a number stored
// in a text column is spelt as), its double's ordered bits less the last 8,
// and the neighbouring marks as well unless the value is exact (an integer,
// or a short integer's text), so a reading a few units apart from SQLite's
// own still meets; any other text or blob its bytes.
class PendingKeys {
 public:
  explicit PendingKeys(size_t keys) : keys_(keys) {}
  // One more row put with these cells as key `key`.
  void count(size_t key, const std::vector<const dml::Cell*>& parts);
  // Whether the key, counted once, is counted for no other row.
  bool alone(size_t key, const std::vector<const dml::Cell*>& parts);
  // A key's marks, worked out once for several counts to ask and count
  // (`sure` false: the key has no sure mark).
  struct Marks {
    std::array<uint64_t, 27> marks{};
    unsigned n = 0;
    bool sure = false;
  };
  void mark(const std::vector<const dml::Cell*>& parts, Marks& out);
  // Whether no row put was counted with the key.
  bool none(size_t key, const Marks& m) const { return countedUnderEach(key, m, 0); }
  // One more row put with the key; whether it is then the only one.
  bool countAlone(size_t key, const Marks& m);
  void count(size_t key, const Marks& m) { countAlone(key, m); }
  // Whether the row's own put alone was counted with it.
  bool alone(size_t key, const Marks& m) const { return countedUnderEach(key, m, 1); }

  // Room the unique check reuses at every statement: per key its columns'
  // places among the statement's, a row's key cells, per key per row
  // whether an UPDATE left the row's key as it was.
  std::vector<std::vector<size_t>> positions;
  KeyPositionsMark positionsAt;  // the overlay's stamp of the columns they place
  std::vector<const dml::Cell*> cells;
  std::vector<std::vector<bool>> asTheyWere;
  // A single row's marks per key, for its count and its check, and per
  // key whether the row alone holds it once counted.
  std::vector<Marks> rowMarks;
  std::vector<char> rowAlone;

 private:
  struct Part {
    uint64_t tag, value;
    bool near;  // a number: the neighbouring values meet too
  };
  struct Counts {
    std::vector<uint64_t> marks;  // open addressing, 0 empty
    std::vector<uint32_t> counts;
    size_t used = 0;
    bool unsure = false;  // a key without a sure mark was put: every check asks
    uint32_t of(uint64_t mark) const;
    // the mark's count then (0: given up)
    uint32_t add(uint64_t mark);
    // room for one more; false when given up instead
    [[gnu::noinline]] bool grow();
    void giveUp();
  };
  bool partsOf(const std::vector<const dml::Cell*>& parts);
  // Every sure mark of the key counted exactly `times`.
  bool countedUnderEach(size_t key, const Marks& m, uint32_t times) const;
  std::vector<Counts> keys_;
  std::vector<Part> parts_;
  unsigned near_ = 0;  // numbers among parts_ read inexactly
};

// The committed rows a transaction hid (changed or deleted), as keys: a
// row query that pins a key no hidden row holds need not leave out the
// hidden rows. A row hidden is known by its key when the pinned query of
// the same statement found it (the table having one unique key), else by
// its keys read from the table, up to a few; past them every query tests.
class HiddenRows {
 public:
  // The committed row `rid` of the overlay's table hidden.
  void note(sqlite3* db, const Overlay& o, int64_t rid);
  // A query that pins key `key` with these cells runs; its rows (row id
  // first) are `found` with the number `ask` gave (another query asked in
  // between: they are not known by the key). Any other query's rows are
  // `found` with 0.
  uint64_t ask(const Overlay& o, size_t key, const std::vector<const dml::Cell*>& parts);
  void found(uint64_t asked, const dml::Rows& rows);
  // The key asked last, as marks; whether no hidden row holds it.
  const PendingKeys::Marks& asked() const { return marks_; }
  bool none() const { return !unsure_ && keys_->none(askedKey_, marks_); }
  // The statement that found them ends: another may see them changed.
  void forget() { found_.clear(); }
  // None hidden (a new transaction); the lookup stays prepared.
  void clear() {
    keys_.reset();
    found_.clear();
    lookups_ = 0;
    unsure_ = false;
  }

 private:
  std::unique_ptr<PendingKeys> keys_;  // made at the first ask
  std::vector<int64_t> found_;
  size_t askedKey_ = 0;
  PendingKeys::Marks marks_;
  uint64_t asks_ = 0;
  std::optional<Stmt> lookup_;
  std::vector<dml::Cell> cells_;
  std::vector<const dml::Cell*> parts_;
  unsigned lookups_ = 0;
  bool unsure_ = false;
};

class OverlayStatements {
 public:
  OverlayStatements(sqlite3* db, const Overlay& o);

  // A row (rid, then `cols`) put into the pending rows. Fresh: an INSERT's
  // new row, whose rid is above every pending one (rids are given out
  // upward), so no row is there to replace; Replace: an UPDATE's image,
  // replacing the row's earlier one; IfNone: the image of a committed row
  // that may have none yet, nothing written when it has (sqlite3_changes
  // tells).
  enum class PutKind { Replace, Fresh, IfNone };
  Stmt& put(const std::vector<ColumnInfo>& cols, PutKind kind);
  // A committed row ?1 deleted.
  Stmt& hide();
  // The pending row ?1 taken out.
  Stmt& unput();
  // Whether ?1 is one of the table's committed rows.
  Stmt& committed();
  // Per unique key of the table (Overlay::uniqueKeys): whether the key's
  // values ?2.. of the pending row ?1 are another row's the session sees.
  Stmt& uniqueCheck(size_t key);
  // The same asked of the committed rows alone (no other pending row can
  // hold the key: PendingKeys).
  Stmt& committedKey(size_t key);
  // A statement's writes begin: the committed rows are looked at again,
  // once, at the first kept value asked.
  void startStatement() { looked_ = false; }
  // Kept for the table's next transaction: what was read or counted in
  // this one goes (its own COMMIT moves no data version of its own).
  void newTransaction();
  // The stamp of the columns (name, type) a statement writes: it moves
  // whenever they differ from the last statement's, and no two lists of
  // any overlay share one. What is worked out from the columns (the key
  // claims, the keys' places, the change log's table) is kept by it. A
  // statement's write asks once (DmlRunner::write); columnsStamp() gives
  // it again, 0 before any ask.
  uint64_t seeColumns(const std::vector<ColumnInfo>& cols);
  uint64_t columnsStamp() const { return columnsStamp_; }
  // The highest row id committed to the table. Kept while the statements
  // read the same committed rows: the data version has not moved and
  // nothing of main is written in the running transaction.
  int64_t committedMax();
  // Whether no committed row can hold a key of unique key `key` whose
  // first part is `first`: a number above the highest value the key's
  // first column holds among the committed rows (kept as committedMax is).
  // False whenever that is not sure.
  bool aboveCommittedKeys(size_t key, const dml::Cell& first);

  // The row queries read through the overlay (the texts used last), each
  // with what pinnedRowQuery made of it and its texts prepared at their
  // first run: the committed rows' test whole, or only its part for the
  // rows deleted or only that for those changed while the transaction has
  // hidden no committed row the other way (Overlay::committedPut,
  // committedDeleted), and the text without it; room for a pinned key's
  // cells. A list: the one found goes last, and the others stay where
  // they are.
  struct PinnedQuery {
    std::string text;
    std::optional<dml::PinnedRowQuery> pinned;
    std::optional<Stmt> committedOnly[3], unprobed;
  };
  std::list<PinnedQuery> pinnedQueries;
  // the same by text (a view of the entry's own): a worksheet's many
  // shapes visited in turn would each walk half the list
  std::unordered_map<std::string_view, std::list<PinnedQuery>::iterator> pinnedByText;
  std::vector<dml::Cell> pinnedCells;
  std::vector<const dml::Cell*> pinnedParts;
  HiddenRows hidden;

  // Resets a kept statement at the end of its use, so none is left busy
  // over the overlay's tables (their DROP, the connection's pooling).
  struct Done {
    Stmt& st;
    ~Done() { sqlite3_reset(st.raw()); }
  };

 private:
  // The committed side of a unique key's check, and the key's condition.
  std::string committedKeyQuery(size_t key, std::string& match) const;

  // Whether the committed rows are those the kept values were read from;
  // when not, the kept values are forgotten.
  bool committedAsKept();
  // The highest value of a unique key's first column among the committed
  // rows, read through the key's index.
  struct KeyMax {
    std::optional<Stmt> max;
    bool usable = true;  // the index answers it without a scan
    bool useful = true;  // the last key asked was above it: worth reading again
    bool known = false;
    int type = SQLITE_NULL;
    int64_t i = 0;
    double d = 0;
  };
  bool readKeyMax(size_t key, KeyMax& m);

  sqlite3* db_;
  std::string store_, ins_, del_;
  std::vector<std::pair<std::string, std::vector<std::string>>> keys_;
  struct Put {
    std::optional<Stmt> st;
    uint64_t stamp = 0;  // the columns' stamp it was made for
  };
  Put puts_[3];  // by PutKind
  std::optional<Stmt> hide_, unput_, committed_, max_;
  std::vector<std::optional<Stmt>> unique_, committedKey_;
  std::vector<KeyMax> keyMax_;
  std::vector<std::pair<std::string, std::string>> seenColumns_;
  uint64_t columnsStamp_ = 0;
  bool maxKnown_ = false;
  int64_t maxRowid_ = 0;
  // the last look at the committed rows, and the read snapshot's data
  // version the kept values were read at
  bool looked_ = false, asKept_ = false;
  CommittedValuesMark committedAt_;
};

// The overlay's statements, made at the first ask.
OverlayStatements& overlayStatements(sqlite3* db, const Overlay& o);

}  // namespace tarvik::server
