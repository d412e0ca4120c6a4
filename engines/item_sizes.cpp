// SPDX-License-Identifier: GPL-3.0-or-later
#include "engines/item_sizes.h"

#include <algorithm>

ItemSizeTable::ItemSizeTable(const std::vector<Item*>& all) {
  std::size_t ids = 0;
  for (const Item* item : all) ids = std::max(ids, item->id + 1);
  rank_.assign(ids, 0);
  item_.assign(ids, nullptr);
  std::vector<Item*> by_size(all);
  std::stable_sort(by_size.begin(), by_size.end(), BySizeDescending);
  for (Item* item : by_size) {
    // Sizes come largest first, so a size opens a new rank only when it differs from the last one:
    // sizes 9, 5, 5, 1.5 get ranks 0, 1, 1, 2.
    if (by_rank_.empty() || by_rank_.back() != item->size) {
      by_rank_.push_back(item->size);
    }
    rank_[item->id] = static_cast<std::uint32_t>(by_rank_.size() - 1);
    item_[item->id] = item;
  }
  // The last rank's size is the smallest; with no items it stays 0.
  if (!by_rank_.empty()) smallest_ = by_rank_.back();
}
