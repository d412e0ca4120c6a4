// SPDX-License-Identifier: GPL-3.0-or-later
// Test helper: checks that a packing is sound.
#ifndef QUARRIMEL_ENGINES_PACKING_CHECK_H_
#define QUARRIMEL_ENGINES_PACKING_CHECK_H_

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "base/params.h"
#include "engines/bin_test_support.h"
#include "engines/bin_view.h"
#include "input/input.h"

// Returns "" when `bins` hold every item of `items` exactly once, no bin is
// empty or over its capacity, and each bin's `used` equals the sum of its
// item sizes (within `tolerance`, for fractional sizes); otherwise a
// description of the first fault found. A bin holding a fractional size may
// pass its capacity by the rounding of its sum, one unit in the last place
// of the capacity per item.
std::string CheckPacking(const std::vector<BinView>& bins,
                         const std::vector<Item*>& items,
                         double tolerance = 1e-9);
std::string CheckPacking(const std::vector<Bin>& bins,
                         const std::vector<Item*>& items,
                         double tolerance = 1e-9);

// A hand-worked case: items sized as given, in that order, and the bins an
// engine must make of them (item ids or sizes per bin).
template <typename Bins>
struct PackingCase {
  const char* name;
  double target;
  std::vector<double> sizes;
  Bins bins;
};

// Item ids per bin, in bin order.
using IdsPerBin = std::vector<std::vector<std::size_t>>;

// Runs `Engine` on items sized as given, in that order (their ids are their
// positions), checks its packing and that every bin has the target as its
// capacity, and returns the bins' item ids.
template <typename Engine>
IdsPerBin PackWith(double target, const std::vector<double>& sizes) {
  Params params;
  params.target = target;
  std::vector<std::pair<std::string, double>> named;
  for (double size : sizes) {
    named.emplace_back(std::to_string(named.size()), size);
  }
  Input input(params, named);
  Engine engine(input);
  engine.Search();
  const std::vector<BinView> bins = engine.ResultBins();
  EXPECT_EQ(CheckPacking(bins, input.items), "");
  IdsPerBin ids;
  for (const BinView& bin : bins) {
    EXPECT_EQ(bin.capacity, target);
    ids.emplace_back();
    for (const Item* item : bin) ids.back().push_back(item->id);
  }
  return ids;
}

#endif  // QUARRIMEL_ENGINES_PACKING_CHECK_H_
