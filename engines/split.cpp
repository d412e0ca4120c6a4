// SPDX-License-Identifier: GPL-3.0-or-later
#include "engines/split.h"

#include <cassert>
#include <iostream>

#include "base/params.h"
#include "input/input.h"

Split::Split(Input& input)
    : InPlaceOptimizer(input, "Split \"search\"                 ") {}

void Split::Search() {
  assert(!input.items.empty());
  if (params.verbose) PrintHeader(std::cout);
  FlatBins& result = bins();
  result = FlatBins();
  result.used.assign(1, 0);
  result.counts.assign(1, 0);
  for (const Item* item : input.items) {
    // Only the last bin is ever looked at: the input order is kept.
    if (params.target - result.used.back() < item->size) {
      result.used.push_back(0);
      result.counts.push_back(0);
    }
    result.used.back() += item->size;
    ++result.counts.back();
  }
}
