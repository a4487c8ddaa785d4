#pragma once
// The rows a DML statement writes, as SQLite hands them over: cells read
// from the statement that yields them and bound into the one that writes
// them, checked against the columns' types.

#include <sqlite3.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "server/api.h"
#include "server/engine/catalog.h"
#include "server/engine/shared_locks.h"
#include "server/session/row_memory.h"
#include "server/session/row_query_shape.h"

namespace tarvik::server {
struct Overlay;
}

namespace tarvik::server::dml {

struct Cell {
  int type = SQLITE_NULL;
  int64_t i = 0;
  double d = 0;
  std::string s;

  bool operator==(const Cell& o) const { return type == o.type && i == o.i && d == o.d && s == o.s; }
};

using Row = std::vector<Cell, RowAllocator<Cell>>;
using Rows = std::vector<Row>;

Cell readCell(sqlite3_stmt* st, int c);
void bindCell(sqlite3_stmt* st, int i, const Cell& x);
// The same without a copy of the text or bytes: the cell outlives the
// statement's run, and the statement's parameters are all bound anew (or
// cleared) before it runs again.
void bindCellInPlace(sqlite3_stmt* st, int i, const Cell& x);

// Runs the statement that yields the rows to write, parameters bound.
// `shape`: parameterizeLiterals(select), when the caller has it already.
// `overlay`: the pending rows of the table written, which the query reads
// through it; a query that pins a unique key no pending row can hold runs
// without their arm, and without its test of the hidden rows when no
// hidden row can hold the key either. `whole`: called before a query that
// reads the pending rows runs (their keys' indexes are made then).
// `oneRow`: the query gives one row at most (an INSERT's VALUES); it is not
// stepped past that row.
Rows readRows(sqlite3* db, const std::string& select, const std::vector<Param>& params, int bindCount,
              const ParameterizedQuery* shape = nullptr, const Overlay* overlay = nullptr,
              const std::function<void()>* whole = nullptr, bool oneRow = false);

// The same, once per set of parameters, each set by the statement
// `selects[selectOfSet[i]]`, each prepared once; the rows in the sets' order.
Rows readRowsOfSets(sqlite3* db, const std::vector<std::string>& selects, const std::vector<size_t>& selectOfSet,
                    const std::vector<std::vector<Param>>& sets, int bindCount);

// Checks a new row image (from `first` on) against the columns: NOT NULL
// (ORA-01400/01407), length (ORA-12899), precision (ORA-01438); pads CHAR
// values.
void checkRow(Row& row, size_t first, const ObjectInfo& t, const std::vector<ColumnInfo>& cols, bool update);
Value cellValue(const Cell& x, const ColumnInfo& c);
// The cell a value becomes in a column (a trigger's :NEW values).
Cell cellOf(const Value& v, const ColumnInfo& c);

// Where each of a key's columns (named as the store spells them) stands
// among `cols`; cols.size() for one that is not there.
std::vector<size_t> keyPositions(const std::vector<std::string>& keyCols, const std::vector<ColumnInfo>& cols);

// Reserves `n` new row ids of a table: above every committed row and every
// id handed out before, so that rows pending in other sessions never clash.
int64_t allocateRowids(sqlite3* db, SharedLocks& locks, const ObjectInfo& t, int64_t n);

// Another session holds a row the statement changes: it waits and tries
// again. `holder` 0: the statement's snapshot went stale, it runs again at
// once. `writing`: the holder's autocommit statement is writing the table;
// a wait that is no lock wait (it shows in no deadlock cycle).
struct LockConflict {
  int holder;
  bool writing = false;
};

}  // namespace tarvik::server::dml
