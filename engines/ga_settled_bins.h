// SPDX-License-Identifier: GPL-3.0-or-later
// Which bins the local search can pass over. A pass tries the three moves on
// every bin, but nearly always no draw could make any of them trade: the
// loose items are too small for the bin's smallest item, pair or triple, or
// the bin is full. Such a bin is settled. Telling that from two keys worked
// out per bin and two sizes read from the loose items costs a fraction of
// running the moves, which load every item they draw; the pass then takes
// the settled bins' draws in one go, so that every later draw is the one it
// would be.
#ifndef QUARRIMEL_ENGINES_GA_SETTLED_BINS_H_
#define QUARRIMEL_ENGINES_GA_SETTLED_BINS_H_

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "engines/loose_items.h"
#include "engines/packing.h"

// Two sizes per bin that tell the repair's local search at once whether any
// of its moves could trade on the bin: the least loose item that could
// replace one or two of its items, and the least sum of two that could
// replace three. Kept as floats rounded down (see RoundedDown).
struct BinKeys {
  float one, three;
};

// Lower bounds of what the moves can draw from one bin: its smallest item,
// the smallest sum of two of its items, and the smallest sum of three in any
// of the orders the moves may add them (rounding makes the order matter).
// A bound that the bin's item count does not reach is infinite.
struct BinFloors {
  double item, pair, triple;
};

// The floors of the `count` items at `ids`, sizes read by id from `sizes`.
BinFloors FloorsOf(const std::uint32_t* ids, std::uint32_t count,
                   ItemSizes sizes);

// The least float above `x` (for x > 0 or zero), so that y > x exactly when
// y >= NextAbove(x); x itself where no such float helps.
float NextAbove(float x);

// RoundedDown or RoundedUp, below, for x beyond the floats' range or not a
// number.
float RoundedBeyondFloats(double x, bool up);

// `x` as a float: the largest not above it, or the least not below it.
// Keys are kept as floats, half the memory of doubles to scan; a key rounded
// down and a loose size rounded up compare as "could trade" whenever the
// exact sizes do, so no bin that can change is passed over. Sizes that are
// floats already, as whole numbers below 2^24 are, lose nothing.
inline float RoundedDown(double x) {
  // Outside the floats' range a conversion is not defined.
  if (!(std::fabs(x) <= std::numeric_limits<float>::max())) {
    return RoundedBeyondFloats(x, false);
  }
  const float f = static_cast<float>(x);  // The nearest float.
  return f > x ? std::nextafter(f, -std::numeric_limits<float>::infinity()) : f;
}

inline float RoundedUp(double x) {
  if (!(std::fabs(x) <= std::numeric_limits<float>::max())) {
    return RoundedBeyondFloats(x, true);
  }
  const float f = static_cast<float>(x);
  return f < x ? std::nextafter(f, std::numeric_limits<float>::infinity()) : f;
}

// What the loose items can offer a move, read once for as long as they do
// not change, rounded up to compare with the keys.
struct LooseReach {
  // Inline: a pass reads it again after every trade, and a copy made
  // through memory would wait on the stores that made it.
  explicit LooseReach(const LooseItems& loose)
      : count(loose.size()),
        largest(count >= 1 ? RoundedUp(loose.FirstSize()) : 0),
        largest_two(count >= 2
                        ? RoundedUp(loose.SecondSize() + loose.FirstSize())
                        : -std::numeric_limits<float>::infinity()) {}

  std::size_t count;  // Loose items.
  float largest;      // The first loose item's size.
  // The second's plus the first's, as the move adds them; minus infinity
  // with fewer than two, when no sum opens a bin.
  float largest_two;
};

// The moves of the local search, in the order a visit of a bin tries them,
// with the draws each takes: one position of the bin for each item it would
// trade away. A move is tried only on a bin of at least that many items, and
// only when enough items are loose; it then takes its draws whatever comes
// of it, so that every later draw is the one it would be. This table is the
// one place those counts are written.
struct MoveShape {
  std::uint32_t out;    // Bin items traded away, and draws taken.
  std::uint32_t loose;  // Loose items it needs to be tried: 1 or 2.
};
inline constexpr MoveShape kThreeForTwo{3, 2};
inline constexpr MoveShape kTwoForOne{2, 1};
inline constexpr MoveShape kOneForOne{1, 1};

// The draws the moves would take from the settled bins a pass went over,
// kept apart by how many loose items each move needs, so that they can be
// worked out for whatever items are loose when the bins are passed over.
struct PassedOver {
  std::uint64_t needing_one = 0, needing_two = 0;

  // The draws `move` takes from a bin of `count` items.
  static constexpr std::uint32_t DrawsOf(const MoveShape& move,
                                         std::uint32_t count) {
    return count >= move.out ? move.out : 0;
  }
  // The moves that need one loose item, and those that need two.
  static constexpr std::uint32_t NeedingOne(std::uint32_t count) {
    return DrawsOf(kTwoForOne, count) + DrawsOf(kOneForOne, count);
  }
  static constexpr std::uint32_t NeedingTwo(std::uint32_t count) {
    return DrawsOf(kThreeForTwo, count);
  }
  static_assert(kThreeForTwo.loose == 2 && kTwoForOne.loose == 1 &&
                    kOneForOne.loose == 1,
                "each move counted with the loose items it needs");

  void Add(std::uint32_t count) {
    needing_one += NeedingOne(count);
    needing_two += NeedingTwo(count);
  }
  void Add(const PassedOver& run) {
    needing_one += run.needing_one;
    needing_two += run.needing_two;
  }
  // The draws with `loose` items loose.
  std::uint64_t DrawsWith(std::size_t loose) const {
    if (loose == 0) return 0;
    return loose >= 2 ? needing_one + needing_two : needing_one;
  }
};

// The bins of one packing during one repair, each as two keys that tell at
// once whether any move could trade on it: a bin is open when the largest
// loose item reaches its first key, or the two largest reach its second;
// otherwise it is settled, and no draw could change it.
class SettledBins {
 public:
  // Starts the keeping of the bins' smallest sizes for a new repair: those
  // kept for the last one are forgotten, as they belong to another packing.
  void StartRepair();
  // Works out the keys of every bin of `packing`, whose bin k starts at
  // starts[k], and starts a repair.
  void Reset(const Packing& packing, const std::vector<std::uint32_t>& starts,
             ItemSizes sizes);
  // Exchanges the keys held with `keys`: a packing that carries its keys
  // lends them for its repair and takes them back after.
  void Swap(std::vector<BinKeys>& keys) { keys_.swap(keys); }
  // Where bin `bin`'s changes are to be told during this repair: its
  // smallest sizes, stale when they are not known yet.
  SmallestThree* Smallest(std::size_t bin);
  // Works out bin `bin`'s keys again, after its items changed, or those of
  // a bin added at the end: from its smallest sizes, read from the whole
  // bin when they are stale.
  void Update(std::size_t bin, const Packing& packing,
              const std::vector<std::uint32_t>& starts, ItemSizes sizes);
  // The first bin from `from` on that is open to `reach`, or the bin count
  // when none is (at once when no item is loose). Adds each settled bin
  // passed over, whose item count is in `counts`, to `passed`.
  std::size_t NextOpen(std::size_t from, const LooseReach& reach,
                       const std::uint32_t* counts, PassedOver& passed) const;
  const BinKeys& keys(std::size_t bin) const { return keys_[bin]; }
  // Asks for bin `bin`'s keys to be loaded into cache.
  void LoadAhead(std::size_t bin) const { __builtin_prefetch(&keys_[bin]); }
  bool IsOpen(std::size_t bin, const LooseReach& reach) const {
    return reach.count > 0 && (keys_[bin].one <= reach.largest ||
                               keys_[bin].three <= reach.largest_two);
  }

 private:
  // A bin's smallest sizes, known in the repair numbered `repair`.
  struct Known {
    SmallestThree smallest;
    std::uint32_t repair = 0;
  };
  std::vector<BinKeys> keys_;
  std::vector<Known> known_;
  std::uint32_t repair_ = 0;  // Numbers the repairs; 0 is none.
};

#endif  // QUARRIMEL_ENGINES_GA_SETTLED_BINS_H_
