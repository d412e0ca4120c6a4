// SPDX-License-Identifier: GPL-3.0-or-later
// Test helper: a bin as a plain list of items, for tests that build packings
// by hand and for the literal model of the genetic algorithm.
#ifndef QUARRIMEL_ENGINES_BIN_TEST_SUPPORT_H_
#define QUARRIMEL_ENGINES_BIN_TEST_SUPPORT_H_

#include <cstddef>
#include <vector>

#include "engines/bin_view.h"
#include "input/item.h"

struct Bin {
  std::vector<Item*> items;  // Not owned; in the order they were added.
  double used = 0;           // Filled size.
  double capacity = 0;

  double room() const { return capacity - used; }
  void Add(Item* item) {
    items.push_back(item);
    used += item->size;
  }
  // Removes the item at `position`, keeping the order of the rest.
  void Remove(std::size_t position) {
    used -= items[position]->size;
    items.erase(items.begin() + static_cast<std::ptrdiff_t>(position));
  }
};

// Views of `bins`, in their order; valid while the bins are not changed.
inline std::vector<BinView> ViewsOf(const std::vector<Bin>& bins) {
  std::vector<BinView> views;
  views.reserve(bins.size());
  for (const Bin& bin : bins) {
    views.push_back(
        BinView{bin.items.data(), bin.items.size(), bin.used, bin.capacity});
  }
  return views;
}

#endif  // QUARRIMEL_ENGINES_BIN_TEST_SUPPORT_H_
