// SPDX-License-Identifier: GPL-3.0-or-later
// Long bins under repair, whose items leave holes. The moves of the repair
// take items out of a bin from anywhere and put new ones at its end, and the
// items keep their order, as a draw picks the item at a position. In a flat
// bin every item taken out moves all those after it down: a cost as long as
// the bin, and files' bins hold thousands of items. A holed bin leaves a
// hole in the slot of an item taken out instead, puts a new item into the
// first free slot at its end, and closes up (moves its items down over the
// holes, in order) only when no slot is free there. A close-up frees as
// many slots as there were holes, so close-ups come seldom: while a bin
// keeps trading two items for one, after one trade, two, four, eight...
//
// Positions are found through a Fenwick tree of the slots that hold items,
// in as many steps as the bin's length has binary digits. Without holes a
// position is its slot, and no tree is kept.
//
// Moving items down costs little per item, a tree and a close-up much more:
// a bin is holed only once it has traded a few times in a repair, and
// trades flat until then.
#ifndef QUARRIMEL_ENGINES_HOLED_BIN_H_
#define QUARRIMEL_ENGINES_HOLED_BIN_H_

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <vector>

class HoledBin {
 public:
  // The id a hole holds. No item has it: ids number items held in memory.
  static constexpr std::uint32_t kHole = 0xffffffffu;

  // Trades in a repair before a bin is holed.
  static constexpr std::uint32_t kFlatTrades = 8;

  HoledBin() = default;
  // A flat bin of `length` slots, with room for `length` counts at `tree`.
  HoledBin(std::uint32_t length, std::uint32_t* tree);

  // Whether the bin is holed; until it is, it is flat.
  bool holed() const { return holed_; }
  // The bin traded while flat; it then holds `count` items in its first
  // slots. Holes it after kFlatTrades trades.
  void TradedFlat(std::uint32_t count) {
    if (++flat_trades_ == kFlatTrades) {
      holed_ = true;
      end_ = count;
    }
  }

  // The slot of the item at `position`, of the `count` the bin holds.
  std::uint32_t SlotOf(std::size_t position, std::uint32_t count) const {
    if (end_ == count) return static_cast<std::uint32_t>(position);
    std::uint32_t at[1] = {static_cast<std::uint32_t>(position)};
    Select(at);
    return at[0];
  }
  // The slots of the items at the N `positions`, into them, found side by
  // side: a move's draws are looked up together.
  template <std::size_t N>
  void SlotsOf(std::uint32_t (&positions)[N], std::uint32_t count) const {
    if (end_ != count) Select(positions);
  }
  // The item in `slot` of the bin at `ids`, which holds `count`, leaves.
  void Free(std::uint32_t* ids, std::uint32_t count, std::uint32_t slot) {
    if (!tree_kept_) Plant(count);
    ids[slot] = kHole;
    Change(slot, 0xffffffffu);  // Minus one, as the counts wrap.
  }
  // Puts `id` after the `count` items of the bin at `ids`. REQUIRES: fewer
  // items than slots.
  void Append(std::uint32_t* ids, std::uint32_t count, std::uint32_t id) {
    assert(count < length_ && id != kHole);
    if (end_ == length_) CloseUp(ids, count);
    ids[end_] = id;
    if (tree_kept_) Change(end_, 1);
    ++end_;
  }
  // Moves the `count` items of the bin at `ids` down over its holes, in
  // order, so that they fill its first slots; nothing when it is flat.
  void CloseUp(std::uint32_t* ids, std::uint32_t count);

 private:
  // The slot of the item at `position`, through the tree.
  // Without branches: each step goes either way as the drawn position
  // falls, and a mispredicted branch would cost more than the step.
  // Each search waits at every step on the one before; N of them side by
  // side overlap.
  template <std::size_t N>
  void Select(std::uint32_t (&positions)[N]) const {
    // Slots passed, their items fewer than the position; what is left of
    // the position past them.
    std::uint32_t at[N] = {}, left[N];
    for (std::size_t n = 0; n < N; ++n) left[n] = positions[n];
    for (std::uint32_t step = top_; step != 0; step >>= 1) {
      for (std::size_t n = 0; n < N; ++n) {
        const std::uint32_t next = at[n] + step;
        // Past the last slot the count reads as more than any position.
        const std::uint32_t read = tree_[std::min(next, length_) - 1];
        const std::uint32_t items = next <= length_ ? read : kHole;
        const bool past = items <= left[n];
        at[n] = past ? next : at[n];
        left[n] -= past ? items : 0;
      }
    }
    for (std::size_t n = 0; n < N; ++n) positions[n] = at[n];
  }
  // Adds `delta` to the count of `slot`.
  void Change(std::uint32_t slot, std::uint32_t delta) {
    for (std::uint32_t i = slot + 1; i <= length_; i += i & (0u - i)) {
      tree_[i - 1] += delta;
    }
  }
  // Makes the tree of a bin without holes, whose `count` items fill its
  // first slots.
  void Plant(std::uint32_t count);

  std::uint32_t length_ = 0;  // Slots.
  std::uint32_t end_ = 0;     // Slots in use from the first, holes counted.
  std::uint32_t top_ = 0;     // The largest power of two not above length_.
  // Entry i - 1 counts the items in the slots from i - (i & -i) to i - 1;
  // kept only while there are holes, or since the last one went.
  std::uint32_t* tree_ = nullptr;
  bool tree_kept_ = false;
  bool holed_ = false;
  std::uint32_t flat_trades_ = 0;
};

// The long bins of the packing under repair, each holed as it is first
// visited: only bins of kHoledFrom slots or more, where a close-up now and
// then costs less than moving items down at every trade.
class HoledBins {
 public:
  static constexpr std::uint32_t kHoledFrom = 256;

  // Starts a repair of a packing of `ids` item slots: no bin is holed.
  void StartRepair(std::size_t ids);
  // Bin `bin`, of `length` slots from slot `start`: as kept from an
  // earlier call in this repair, or flat.
  HoledBin* Of(std::size_t bin, std::uint32_t start, std::uint32_t length);
  // Closes up every bin holed in this repair, whose items are the `counts`
  // (per bin) from `starts` in `ids`.
  void CloseUpAll(std::uint32_t* ids, const std::vector<std::uint32_t>& starts,
                  const std::uint32_t* counts);

 private:
  struct Entry {
    HoledBin bin;
    std::uint32_t repair = 0;  // The repair it was holed in; 0 is none.
  };
  std::vector<Entry> bins_;
  std::vector<std::uint32_t> kept_;   // The bins kept in this repair.
  std::vector<std::uint32_t> trees_;  // A count per item slot.
  std::uint32_t repair_ = 0;
};

#endif  // QUARRIMEL_ENGINES_HOLED_BIN_H_
