// SPDX-License-Identifier: GPL-3.0-or-later
// The sizes of the items a run packs, as every packing and the loose items
// of a repair read them: by item id, through each item's rank among the
// distinct sizes of all the items, largest first.
#ifndef QUARRIMEL_ENGINES_ITEM_SIZES_H_
#define QUARRIMEL_ENGINES_ITEM_SIZES_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "input/item.h"

// Item sizes by id, as a view of an ItemSizeTable. The moves read the size
// of every item they draw, from anywhere in the table: ranks take half the
// memory of sizes by id, and the distinct sizes are seldom many, so fewer of
// those reads wait on memory.
struct ItemSizes {
  const std::uint32_t* rank;  // Per item id.
  const double* by_rank;      // Per rank.

  double operator[](std::uint32_t id) const { return by_rank[rank[id]]; }
  // Asks for what item `id`'s size is read through to be loaded into cache.
  void LoadAhead(std::uint32_t id) const { __builtin_prefetch(rank + id); }
};

class ItemSizeTable {
 public:
  // The sizes of the items of `all`, whose ids must be distinct.
  explicit ItemSizeTable(const std::vector<Item*>& all);

  ItemSizes sizes() const { return {rank_.data(), by_rank_.data()}; }
  // The distinct sizes, largest first: the size of each rank.
  const std::vector<double>& by_rank() const { return by_rank_; }
  std::uint32_t rank(std::uint32_t id) const { return rank_[id]; }
  // One more than the largest id: tables by id need that many entries.
  std::size_t ids() const { return item_.size(); }
  // The item of id `id`; null for an id no item of `all` has.
  Item* item(std::uint32_t id) const { return item_[id]; }

  // Sizes that no item, no two items and no three items (sizes added in
  // order, as the moves add them) are below; 0 when there are no items.
  double smallest() const { return smallest_; }
  double smallest_pair() const { return smallest_ + smallest_; }
  double smallest_triple() const { return smallest_ + smallest_ + smallest_; }

 private:
  std::vector<double> by_rank_;
  std::vector<std::uint32_t> rank_;  // Per item id.
  std::vector<Item*> item_;          // Per item id.
  double smallest_ = 0;
};

#endif  // QUARRIMEL_ENGINES_ITEM_SIZES_H_
