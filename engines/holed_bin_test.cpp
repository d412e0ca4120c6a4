// SPDX-License-Identifier: GPL-3.0-or-later
#include "engines/holed_bin.h"

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engines/packing.h"

namespace {

// A bin as the moves change it, twice: flat, and holed from the start, on
// the same random trades of one, two and three items at drawn positions.
// Both must hold the same items at every position after every trade, and
// the same ids in the same slots once closed up, for lengths around the
// tree's powers of two and counts that fall far below them, through many
// close-ups.
class HoledBinTest : public ::testing::TestWithParam<std::uint32_t> {};

INSTANTIATE_TEST_SUITE_P(Lengths, HoledBinTest,
                         ::testing::Values(1u, 2u, 3u, 7u, 8u, 9u, 64u, 300u));

TEST_P(HoledBinTest, TradesAsAFlatBinDoes) {
  const std::uint32_t length = GetParam();
  std::mt19937 gen(length);
  // Sizes by id: the id itself, so that `used` tells the sum of the ids.
  std::vector<std::uint32_t> rank(4 * length + 100);
  std::iota(rank.begin(), rank.end(), 0u);
  std::vector<double> by_rank(rank.begin(), rank.end());
  const ItemSizes sizes{rank.data(), by_rank.data()};
  std::vector<std::uint32_t> flat_ids(length), holed_ids(length);
  std::iota(flat_ids.begin(), flat_ids.end(), 0u);
  holed_ids = flat_ids;
  std::uint32_t flat_count = length, holed_count = length;
  double flat_used = 0, holed_used = 0;
  std::vector<std::uint32_t> tree(length);
  HoledBin holes(length, tree.data());
  // Holed at once: the flat trades it would make first are the flat bin's.
  for (std::uint32_t i = 0; i < HoledBin::kFlatTrades; ++i) {
    holes.TradedFlat(length);
  }
  ASSERT_TRUE(holes.holed());
  BinSlice flat{flat_ids.data(), flat_count, flat_used, 1e18, sizes};
  BinSlice holed{holed_ids.data(), holed_count, holed_used, 1e18, sizes,
                 nullptr,          &holes};
  std::uint32_t next_id = length;
  for (int step = 0; step < 3000 && next_id + 2 < rank.size(); ++step) {
    SCOPED_TRACE("step " + std::to_string(step));
    const std::uint32_t count = flat.count;
    const int kind = std::uniform_int_distribution<int>(0, 3)(gen);
    if (count == 0) break;
    if (kind == 0) {
      // One for one, in place.
      const auto j =
          std::uniform_int_distribution<std::uint32_t>(0, count - 1)(gen);
      flat.Replace(j, next_id);
      holed.ReplaceIn(holed.SlotOf(j), next_id);
      ++next_id;
    } else {
      // Out go `out` items, the last first; in come one fewer, or one for
      // one, at the end.
      const std::uint32_t out = std::min<std::uint32_t>(kind, count);
      std::vector<std::uint32_t> positions;
      while (positions.size() < out) {
        const auto j =
            std::uniform_int_distribution<std::uint32_t>(0, count - 1)(gen);
        if (std::find(positions.begin(), positions.end(), j) ==
            positions.end()) {
          positions.push_back(j);
        }
      }
      std::stable_sort(positions.begin(), positions.end());
      // Looked up one by one, or side by side as the moves do.
      std::vector<std::uint32_t> slots;
      if (out == 2) {
        std::uint32_t two[2] = {positions[0], positions[1]};
        holed.SlotsOf(two);
        slots.assign(two, two + 2);
      } else if (out == 3) {
        std::uint32_t three[3] = {positions[0], positions[1], positions[2]};
        holed.SlotsOf(three);
        slots.assign(three, three + 3);
      } else {
        slots.push_back(holed.SlotOf(positions[0]));
      }
      for (std::size_t i = out; i-- > 0;) {
        ASSERT_EQ(holed.SizeIn(slots[i]), flat.SizeAt(positions[i]));
        flat.Remove(positions[i]);
        holed.RemoveIn(slots[i]);
      }
      const std::uint32_t in = std::max<std::uint32_t>(out - 1, out == 1);
      for (std::uint32_t i = 0; i < in && flat.count < length; ++i) {
        flat.Add(next_id);
        holed.Add(next_id);
        ++next_id;
      }
    }
    ASSERT_EQ(holed.count, flat.count);
    ASSERT_EQ(holed.used, flat.used);
    for (std::uint32_t j = 0; j < flat.count; ++j) {
      ASSERT_EQ(holed.IdAt(j), flat.IdAt(j)) << "position " << j;
    }
    if (step % 97 == 0) holes.CloseUp(holed_ids.data(), holed.count);
  }
  EXPECT_GT(next_id, length + 100);
  holes.CloseUp(holed_ids.data(), holed.count);
  for (std::uint32_t j = 0; j < flat.count; ++j) {
    ASSERT_EQ(holed_ids[j], flat_ids[j]) << "slot " << j;
  }
}

// A bin that trades flat until it has traded a few times, then holed: its
// free slots at the end, left by the flat trades, take new items first.
TEST(HoledBinTest, HoledAfterFlatTradesKeepsTheirGap) {
  std::vector<std::uint32_t> rank(20);
  std::iota(rank.begin(), rank.end(), 0u);
  std::vector<double> by_rank(rank.begin(), rank.end());
  const ItemSizes sizes{rank.data(), by_rank.data()};
  std::vector<std::uint32_t> ids = {0, 1, 2, 3, 4, 5, 6, 7};
  std::vector<std::uint32_t> tree(ids.size());
  HoledBin holes(8, tree.data());
  std::uint32_t count = 8;
  double used = 28;
  BinSlice flat{ids.data(), count, used, 100, sizes};
  for (std::uint32_t i = 0; i < HoledBin::kFlatTrades; ++i) {
    EXPECT_FALSE(holes.holed());
    if (i < 2) flat.Remove(0);  // Two flat trades that shrank it.
    holes.TradedFlat(count);
  }
  ASSERT_TRUE(holes.holed());
  BinSlice holed{ids.data(), count, used, 100, sizes, nullptr, &holes};
  holed.RemoveIn(holed.SlotOf(1));  // Item 3 leaves a hole.
  holed.Add(10);                    // Into the gap, no close-up.
  holed.Add(11);
  EXPECT_EQ(ids[1], HoledBin::kHole);
  holed.RemoveIn(holed.SlotOf(0));
  holed.Add(12);  // No slot free at the end: closes up first.
  const std::vector<std::uint32_t> expected = {4, 5, 6, 7, 10, 11, 12};
  ASSERT_EQ(count, expected.size());
  for (std::uint32_t j = 0; j < count; ++j)
    EXPECT_EQ(holed.IdAt(j), expected[j]);
  EXPECT_EQ(used, 4 + 5 + 6 + 7 + 10 + 11 + 12);
}

}  // namespace
