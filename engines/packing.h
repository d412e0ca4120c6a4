// SPDX-License-Identifier: GPL-3.0-or-later
// A packing of the genetic algorithm as one block: the ids of all its items,
// bin after bin, and per bin its filled size and item count. Copying a
// packing copies three arrays; walking it reads memory in order; no bin has
// storage of its own. Item sizes are read by id from one table shared by all
// packings (see ItemSizeTable).
#ifndef QUARRIMEL_ENGINES_PACKING_H_
#define QUARRIMEL_ENGINES_PACKING_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "engines/holed_bin.h"
#include "engines/item_sizes.h"

// Grows `v` to at least `size`; never shrinks it, which would only make the
// next growth fill the same elements again.
template <typename T>
void GrowTo(std::vector<T>& v, std::size_t size) {
  if (v.size() < size) v.resize(size);
}

struct Packing {
  // Bin after bin, each bin's items in the order they were added. While a
  // repair runs, a bin may end before the next one starts (the starts are
  // then kept beside); at rest the bins lie end to end.
  std::vector<std::uint32_t> ids;
  std::vector<double> used;           // Per bin: the filled size.
  std::vector<std::uint32_t> counts;  // Per bin: the item count.
  double capacity = 0;                // Of every bin.

  std::size_t size() const { return used.size(); }  // The bin count.
  bool empty() const { return used.empty(); }
  double room(std::size_t bin) const { return capacity - used[bin]; }
  void clear() {
    ids.clear();
    used.clear();
    counts.clear();
  }
  // Adds a bin of the `count` ids from `first`, filled to `fill`.
  void AddBin(const std::uint32_t* first, std::uint32_t count, double fill) {
    ids.insert(ids.end(), first, first + count);
    used.push_back(fill);
    counts.push_back(count);
  }
};

// Where each bin of a packing at rest starts in its ids, into `starts`.
inline void StartsOf(const Packing& packing,
                     std::vector<std::uint32_t>& starts) {
  starts.resize(packing.size());
  std::uint32_t start = 0;
  for (std::size_t k = 0; k < packing.size(); ++k) {
    starts[k] = start;
    start += packing.counts[k];
  }
}

// The items of bins from..to - 1 of a packing at rest.
inline std::uint32_t ItemsIn(const Packing& packing, std::size_t from,
                             std::size_t to) {
  std::uint32_t items = 0;
  for (std::size_t k = from; k < to; ++k) items += packing.counts[k];
  return items;
}

// Where bin `bin` of a packing at rest starts. Its bins lie end to end, so
// the bins after it tell as well as those before: the fewer are added up.
inline std::uint32_t StartOf(const Packing& packing, std::size_t bin) {
  if (bin <= packing.size() / 2) return ItemsIn(packing, 0, bin);
  return static_cast<std::uint32_t>(packing.ids.size()) -
         ItemsIn(packing, bin, packing.size());
}

// The three smallest item sizes of one bin, smallest first, infinite past
// its item count. They tell which trades the bin could take part in (see
// SettledBins). Kept as items come and go, they follow a trade at the cost
// of the trade, where reading the bin again costs its length: files' bins
// hold thousands of items. An item that leaves from among them makes them
// stale, as only the whole bin tells which item comes next; that happens to
// about three trades in a bin's item count.
struct SmallestThree {
  static constexpr double kNone = std::numeric_limits<double>::infinity();
  double first = kNone, second = kNone, third = kNone;
  bool stale = false;

  // Without branches: which way each comparison goes follows the sizes.
  void Added(double size) {
    third = std::min(third, std::max(second, size));
    second = std::min(second, std::max(first, size));
    first = std::min(first, size);
  }
  void Removed(double size) { stale |= !(size > third); }
};

// One bin of a packing, for the moves of the repair: they change its items
// in place, and never make it hold more items than it had. Each change is
// also told to `smallest` when it is set. With `holes` set, the bin's items
// lie in its slots with holes between them (see HoledBin); positions count
// items, as in a flat bin.
struct BinSlice {
  std::uint32_t* ids;  // The first item's id, or the first slot's.
  std::uint32_t& count;
  double& used;
  double capacity;
  ItemSizes sizes;
  SmallestThree* smallest = nullptr;
  HoledBin* holes = nullptr;

  double room() const { return capacity - used; }
  // The slot of the item at `position`: the position itself in a flat bin.
  std::uint32_t SlotOf(std::size_t position) const {
    return holes == nullptr ? static_cast<std::uint32_t>(position)
                            : holes->SlotOf(position, count);
  }
  // The slots of the items at the N `positions`, into them.
  template <std::size_t N>
  void SlotsOf(std::uint32_t (&positions)[N]) const {
    if (holes != nullptr) holes->SlotsOf(positions, count);
  }
  double SizeIn(std::uint32_t slot) const { return sizes[ids[slot]]; }
  std::uint32_t IdAt(std::size_t position) const {
    return ids[SlotOf(position)];
  }
  double SizeAt(std::size_t position) const { return SizeIn(SlotOf(position)); }
  // Removes the item in `slot`, keeping the order of the rest. Slots before
  // it keep their items: a move that takes out several takes the last
  // first.
  void RemoveIn(std::uint32_t slot) {
    const double size = SizeIn(slot);
    used -= size;
    if (smallest != nullptr) smallest->Removed(size);
    if (holes != nullptr) {
      holes->Free(ids, count, slot);
    } else {
      std::memmove(ids + slot, ids + slot + 1,
                   (count - slot - 1) * sizeof(std::uint32_t));
    }
    --count;
  }
  void Remove(std::size_t position) { RemoveIn(SlotOf(position)); }
  // Adds `id` at the end. REQUIRES: an item was removed before.
  void Add(std::uint32_t id) {
    if (holes != nullptr) {
      holes->Append(ids, count, id);
    } else {
      ids[count] = id;
    }
    ++count;
    used += sizes[id];
    if (smallest != nullptr) smallest->Added(sizes[id]);
  }
  // Puts `id` in the place of the item in `slot`.
  void ReplaceIn(std::uint32_t slot, std::uint32_t id) {
    const double size = SizeIn(slot);
    ids[slot] = id;
    used += sizes[id] - size;
    if (smallest != nullptr) {
      smallest->Removed(size);
      smallest->Added(sizes[id]);
    }
  }
  void Replace(std::size_t position, std::uint32_t id) {
    ReplaceIn(SlotOf(position), id);
  }
};

#endif  // QUARRIMEL_ENGINES_PACKING_H_
