// The memory of rows' cells: pieces carved from shared blocks, each block
// given back once its last piece is.

#include <gtest/gtest.h>
#include <malloc.h>
#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "server/session/dml_rows.h"

using namespace tarvik::server;

namespace {

// Row `k`: `width` cells, each telling its row and column apart (a long
// text in every third, which holds an allocation of its own).
dml::Row makeRow(int64_t k, size_t width) {
  dml::Row row;
  for (size_t c = 0; c < width; ++c) {
    dml::Cell& x = row.emplace_back();
    x.type = c % 3 == 2 ? SQLITE_TEXT : SQLITE_INTEGER;
    x.i = k * 1000 + static_cast<int64_t>(c);
    if (x.type == SQLITE_TEXT) x.s = "row " + std::to_string(k) + " column " + std::to_string(c) + " of many";
  }
  return row;
}

bool rowIntact(const dml::Row& row, int64_t k, size_t width) { return row == makeRow(k, width); }

// Widths from one cell to rows wider than a piece carved from a block
// (8 KB: about 150 cells).
const size_t kWidths[] = {1, 3, 7, 40, 149, 150, 400};

size_t heapInUse() { return mallinfo2().uordblks; }

}  // namespace

// Rows of every width made, some freed in between and others made in their
// place, keep each its own cells, aligned for them.
TEST(RowMemory, RowsKeepTheirOwnCellsAsOthersComeAndGo) {
  dml::Rows rows;
  for (int64_t k = 0; k < 3000; ++k) rows.push_back(makeRow(k, kWidths[k % std::size(kWidths)]));
  for (size_t k = 0; k < rows.size(); k += 3) rows[k] = makeRow(static_cast<int64_t>(k) + 5000, 5);
  for (size_t k = 0; k < rows.size(); ++k) {
    const bool remade = k % 3 == 0;
    const auto key = static_cast<int64_t>(remade ? k + 5000 : k);
    ASSERT_TRUE(rowIntact(rows[k], key, remade ? 5 : kWidths[k % std::size(kWidths)])) << "row " << k;
    ASSERT_EQ(reinterpret_cast<uintptr_t>(rows[k].data()) % alignof(dml::Cell), 0u) << "row " << k;
  }
}

// A row still held when all the others around it went is not handed out
// again, whether it was made first or last.
TEST(RowMemory, ARowHeldOutlivesTheOthersOfItsBlock) {
  for (const bool heldFirst : {true, false}) {
    dml::Row held;
    {
      dml::Rows others;
      if (heldFirst) held = makeRow(-1, 3);
      for (int64_t k = 0; k < 10; ++k) others.push_back(makeRow(k, 3));
      if (!heldFirst) held = makeRow(-1, 3);
    }
    dml::Rows next;
    for (int64_t k = 0; k < 50; ++k) next.push_back(makeRow(k + 100, 3));
    EXPECT_TRUE(rowIntact(held, -1, 3)) << (heldFirst ? "held first" : "held last");
    for (int64_t k = 0; k < 50; ++k) ASSERT_TRUE(rowIntact(next[static_cast<size_t>(k)], k + 100, 3)) << k;
  }
}

// The memory of many rows goes back to the heap once they are freed,
// whichever thread frees them: one that made them and ended before, or the
// one that made them while another holds some of them.
TEST(RowMemory, ManyRowsGiveTheirMemoryBackWhicheverThreadFreesThem) {
  const size_t before = heapInUse();
  for (int round = 0; round < 3; ++round) {
    dml::Rows rows;
    std::thread([&] {
      for (int64_t k = 0; k < 20000; ++k) rows.push_back(makeRow(k, 4));
    }).join();
    ASSERT_GT(heapInUse(), before + 20000 * 4 * sizeof(dml::Cell));
    for (int64_t k = 0; k < 20000; ++k) ASSERT_TRUE(rowIntact(rows[static_cast<size_t>(k)], k, 4)) << k;
    dml::Rows kept;
    for (int64_t k = 0; k < 20000; ++k) kept.push_back(makeRow(k, 2));
    std::thread([&] { rows = dml::Rows(); }).join();
    kept = dml::Rows();
  }
  // this thread's current block, and the heap's own bookkeeping
  EXPECT_LT(heapInUse(), before + 256 * 1024);
}
