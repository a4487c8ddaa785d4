#pragma once
// A change's texts and its image. The log keeps a run of a statement's
// changes as their rows' values (an image) and spells the SQL that redoes
// and undoes each one when somebody reads it; records made beforehand
// (an autocommit INSERT's) and DDL keep their texts. One spelling serves
// both: the same table shape and values give the same texts.
//
// An image: the table's column names and types (so it reads the same after
// the table is altered or dropped), then each change's row id and values
// (a DELETE's old row, an INSERT's new one, an UPDATE's both), each value
// with a tag saying which of its parts follow.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "server/engine/catalog.h"
#include "server/session/dml_rows.h"

namespace tarvik::server {

enum class ChangeOp { Insert = 1, Delete = 2, Update = 3, Ddl = 5, Start = 6, Commit = 7 };

// What a statement's changes share: the table's name, its column list and
// each column's type, worked out once for all its rows.
struct ChangeTable {
  int64_t id = 0;
  std::string owner, name;
  std::vector<ColumnInfo> columns;  // name and type: what a literal needs
  std::string table;                // "OWNER"."NAME"
  std::string names;                // "A","B"
  std::vector<std::string> quoted;
  std::vector<OraType> types;
  bool lobs = false;  // a column no condition compares

  ChangeTable(const ObjectInfo& t, const std::vector<ColumnInfo>& cols);
  bool madeFrom(const ObjectInfo& t, const std::vector<ColumnInfo>& cols) const;
  // A transaction's statements mostly write one table after another: the
  // thread's last table serves again. Shared, never changed: a journal
  // holds it until its transaction ends.
  static const std::shared_ptr<const ChangeTable>& of(const ObjectInfo& t, const std::vector<ColumnInfo>& cols);
  // Whether the column's values are left out of a row condition (LOBs, LONG).
  bool uncompared(size_t k) const;

  // The row's values as literals into `out` (NULL, a number or a text
  // quoted, TO_DATE(...), HEXTORAW(...), ...). `first`: the row's first
  // value (1 after its rowid). Given the row's other image, a column a
  // condition leaves out (a LOB) is spelt only where the two differ.
  void literals(std::vector<std::string>& out, const dml::Cell* r, size_t first,
                const dml::Cell* other = nullptr) const;
  void insertText(std::string& text, const std::vector<std::string>& lits) const;
  // Without the ROWID, which appendRowid adds once it is known.
  void deleteText(std::string& text, const dml::Cell* r, size_t first, const std::vector<std::string>& lits) const;
  // Whether some value differs between `from` and `to` (rowid first in
  // both): an UPDATE that changes none is no change.
  bool differ(const dml::Cell* from, const dml::Cell* to) const;
  // An UPDATE of the row `from` to `to` (rowid first in both, some value
  // differs), without the ROWID.
  void updateText(std::string& text, const dml::Cell* from, const dml::Cell* to,
                  const std::vector<std::string>& fromLits, const std::vector<std::string>& toLits) const;

 private:
  size_t whereSize(const std::vector<std::string>& lits) const;
  void appendWhere(std::string& where, const dml::Cell* r, size_t first, const std::vector<std::string>& lits,
                   const dml::Cell* other = nullptr) const;
  void appendSetList(std::string& text, const dml::Cell* from, const dml::Cell* to,
                     const std::vector<std::string>& toLits) const;
};

// The end of a row condition: the row's ROWID, as a quoted literal.
void appendRowid(std::string& where, const std::string& rowid);

// The redo and undo texts of a change of `t` whose row is at `rowid`
// (formatted): `before` the old values, `after` the new ones, each from
// its `first` cell (1 after a rowid).
void spellChange(const ChangeTable& t, ChangeOp op, const std::string& rowid, const dml::Cell* before,
                 const dml::Cell* after, size_t first, std::string& redo, std::string& undo);

// A run of changes of one table and one operation, written as an image.
class ImageWriter {
 public:
  // A new image of the changes of `t`.
  void start(const ChangeTable& t);
  // A change: its row id and the `n` values from `cells` (a row's, then
  // for an UPDATE the new row's in a second call without a row id).
  void addRow(int64_t rowid, const dml::Cell* cells, size_t n) { put(&rowid, cells, n); }
  void addCells(const dml::Cell* cells, size_t n) { put(nullptr, cells, n); }
  std::string_view bytes() const { return {out_.data(), used_}; }

 private:
  // Room for `n` more bytes after those written; where it begins.
  char* room(size_t n) {
    if (out_.size() - used_ < n) grow(n);
    return out_.data() + used_;
  }
  void grow(size_t n);
  void varint(uint64_t v);
  // the row id when given, then the values, in one reservation
  void put(const int64_t* rowid, const dml::Cell* cells, size_t n);
  // written in place (a COMMIT writes a hundred thousand rows' worth):
  // its first used_ bytes are the image
  std::string out_;
  size_t used_ = 0;
};

// The changes of an image, one at a time.
class ImageReader {
 public:
  // False (with nothing read) when the bytes are no image.
  bool open(std::string_view bytes, const ObjectInfo& table);
  const ChangeTable& table() const { return *table_; }
  // The next change of `op` into `before` and `after` (rowid first in each,
  // as spellChange takes them with `first` 1); false past the last.
  bool next(ChangeOp op, dml::Row& before, dml::Row& after);
  int64_t rowid() const { return rowid_; }

 private:
  bool varint(uint64_t& v);
  bool text(std::string& s);
  bool cells(dml::Row& row);
  std::string_view in_;
  size_t at_ = 0;
  std::shared_ptr<const ChangeTable> table_;
  int64_t rowid_ = 0;
};

}  // namespace tarvik::server
