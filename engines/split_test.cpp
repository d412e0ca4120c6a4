// SPDX-License-Identifier: GPL-3.0-or-later
#include "engines/split.h"

#include <vector>

#include <gtest/gtest.h>

#include "engines/packing_check.h"

namespace {

using Sizes = std::vector<double>;
using Packing = std::vector<Sizes>;  // Item sizes per bin, in bin order.

// Runs Split on the items in the given order, checks the packing and
// returns the bins' sizes.
Packing PackSplit(double target, const Sizes& sizes) {
  Packing packing;
  for (const std::vector<std::size_t>& ids : PackWith<Split>(target, sizes)) {
    packing.emplace_back();
    for (std::size_t id : ids) packing.back().push_back(sizes[id]);
  }
  return packing;
}

TEST(SplitTest, CutsTheInputOrderIntoRuns) {
  static const PackingCase<Packing> cases[] = {
      {"earlier bins take nothing more",
       10,
       {6, 5, 4, 3, 2},
       {{6}, {5, 4}, {3, 2}}},
      {"another order, other bins", 10, {2, 3, 4, 5, 6}, {{2, 3, 4}, {5}, {6}}},
      {"exactly the target, then a new bin", 10, {3, 7, 1}, {{3, 7}, {1}}},
      {"one item", 10, {10}, {{10}}},
      {"fractions that add up to the target",
       1,
       {0.5, 0.25, 0.25, 0.5},
       {{0.5, 0.25, 0.25}, {0.5}}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PackSplit(c.target, c.sizes), c.bins) << c.name;
  }
}

}  // namespace
