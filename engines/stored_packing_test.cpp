// SPDX-License-Identifier: GPL-3.0-or-later
#include "engines/stored_packing.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Per bin, a fill and an item count. The fills need not match any item sizes, since the store
// never checks them.
struct Shape {
  const char* name;
  std::vector<double> fills;
  std::vector<std::uint32_t> counts;
};

Packing PackingOf(const Shape& shape) {
  Packing packing;
  // The store keeps the capacity as a double, whatever its value.
  packing.capacity = 5e9;
  std::uint32_t id = 0;
  for (std::size_t k = 0; k < shape.fills.size(); ++k) {
    std::vector<std::uint32_t> ids(shape.counts[k]);
    // Ids rise across all the bins, so an id moved to the wrong place or lost makes the ids
    // compare unequal.
    for (std::uint32_t& each : ids) each = id++;
    packing.AddBin(ids.data(), shape.counts[k], shape.fills[k]);
  }
  return packing;
}

// EXPECT_EQ treats -0.0 and 0.0 as equal, so the sign of each fill is compared on its own.
void ExpectSame(const Packing& kept, const Packing& read) {
  EXPECT_EQ(read.ids, kept.ids);
  EXPECT_EQ(read.counts, kept.counts);
  EXPECT_EQ(read.capacity, kept.capacity);
  ASSERT_EQ(read.used.size(), kept.used.size());
  for (std::size_t k = 0; k < kept.used.size(); ++k) {
    // Bit for bit: the sign of a zero too.
    EXPECT_EQ(std::signbit(read.used[k]), std::signbit(kept.used[k]));
    EXPECT_EQ(read.used[k], kept.used[k]) << "bin " << k;
  }
}

// Each shape is kept after the one before in the same store, so that what a
// store held must not leak into the next packing it keeps; and read twice,
// lent and returned in between.
TEST(StoredPackingTest, LendsWhatItKept) {
  // 255 is kLarge itself, so it goes to the large counts just as 256 and 70000 do. 4294967296 and
  // -0.0 each push every fill of their packing to doubles. The last shape checks that whole fills
  // come back after the doubles that came before it.
  const Shape shapes[] = {
      {"whole fills, small counts", {150, 149, 20}, {2, 3, 1}},
      {"counts around a byte", {10, 20, 30, 40, 50}, {254, 255, 256, 1, 70000}},
      {"no bins", {}, {}},
      {"fractional fills", {0.5, 1e-300, 7}, {1, 2, 3}},
      {"whole fills up to 2^32", {4294967295.0, 4294967296.0}, {1, 300}},
      {"a negative zero", {-0.0, 3}, {0, 1}},
      {"whole again, after large counts", {1, 2}, {1, 1}},
  };
  // A fresh store for each mode, then reused across every shape in order.
  for (const bool compact : {false, true}) {
    StoredPacking stored;
    for (const Shape& shape : shapes) {
      SCOPED_TRACE(std::string(shape.name) + (compact ? ", compact" : ""));
      const Packing original = PackingOf(shape);
      Packing kept = original;
      stored.Keep(kept, compact);
      ASSERT_EQ(stored.size(), shape.fills.size());
      for (std::size_t k = 0; k < shape.fills.size(); ++k) {
        EXPECT_EQ(stored.fill(k), shape.fills[k]);
      }
      Packing lent;
      stored.Lend(lent);
      ExpectSame(original, lent);
      // In both modes Lend swaps the ids out, so the second Lend sees them only because Return
      // brought them back.
      stored.Return(lent);
      Packing again;
      stored.Lend(again);
      ExpectSame(original, again);
    }
  }
}

// As the population compares them: bin by bin, then the large counts.
bool SameCounts(const StoredPacking& a, const StoredPacking& b) {
  // The sizes are compared first, since count_or_large is then read bin by bin on both stores.
  if (a.size() != b.size()) return false;
  for (std::size_t k = 0; k < a.size(); ++k) {
    if (a.count_or_large(k) != b.count_or_large(k)) return false;
  }
  return a.SameLargeCounts(b);
}

TEST(StoredPackingTest, ComparesCountsPastAByte) {
  const Shape base{"", {1, 1, 1}, {300, 2, 70000}};
  // When the large count differs by one, both bins read kLarge, so only SameLargeCounts tells them
  // apart. Moving the counts to other bins keeps the same large count but changes count_or_large
  // in the first two bins. "equal" differs only in its fills, which play no part.
  const Shape cases[] = {
      {"equal", {5, 5, 5}, {300, 2, 70000}},
      {"a large count one apart", {1, 1, 1}, {300, 2, 70001}},
      {"large counts in other bins", {1, 1, 1}, {2, 300, 70000}},
      {"a small count apart", {1, 1, 1}, {300, 3, 70000}},
  };
  for (const bool compact : {false, true}) {
    Packing packing = PackingOf(base);
    StoredPacking a;
    a.Keep(packing, compact);
    for (const Shape& shape : cases) {
      SCOPED_TRACE(std::string(shape.name) + (compact ? ", compact" : ""));
      Packing other = PackingOf(shape);
      StoredPacking b;
      b.Keep(other, compact);
      const bool same = shape.counts == base.counts;
      // Both orders are checked, so the comparison must give the same answer either way round.
      EXPECT_EQ(SameCounts(a, b), same);
      EXPECT_EQ(SameCounts(b, a), same);
    }
  }
}

}  // namespace
