// SPDX-License-Identifier: GPL-3.0-or-later
#include "engines/ga_settled_bins.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

namespace {

// The floor of three items whose three smallest sizes are a, b and c.
double TripleFloor(double a, double b, double c) {
  // A drawn triple's items are each at least as large as a, b and c in some
  // order, and the move adds the first two and then the third: the smallest
  // the sum can round to is the least of the three ways to add a, b and c
  // with one of them last.
  return std::min({(a + b) + c, (a + c) + b, (b + c) + a});
}

}  // namespace

namespace {

SmallestThree SmallestOf(const std::uint32_t* ids, std::uint32_t count,
                         ItemSizes sizes) {
  SmallestThree smallest;
  for (std::uint32_t i = 0; i < count; ++i) smallest.Added(sizes[ids[i]]);
  return smallest;
}

BinFloors FloorsFrom(const SmallestThree& smallest, std::uint32_t count) {
  constexpr double kNone = std::numeric_limits<double>::infinity();
  const double a = smallest.first, b = smallest.second, c = smallest.third;
  return {a, count >= 2 ? a + b : kNone,
          count >= 3 ? TripleFloor(a, b, c) : kNone};
}

}  // namespace

BinFloors FloorsOf(const std::uint32_t* ids, std::uint32_t count,
                   ItemSizes sizes) {
  return FloorsFrom(SmallestOf(ids, count, sizes), count);
}

float NextAbove(float x) {
  if (x == 0) return std::numeric_limits<float>::denorm_min();
  // Elsewhere x itself stands in: every y above x is at least x, so a bin
  // keyed on it is at worst opened for nothing.
  if (!(x > 0) || x == std::numeric_limits<float>::infinity()) return x;
  std::uint32_t bits;
  std::memcpy(&bits, &x, sizeof bits);
  ++bits;  // Positive floats order as their bit patterns do.
  std::memcpy(&x, &bits, sizeof bits);
  return x;
}

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr float kFloatInf = std::numeric_limits<float>::infinity();
constexpr float kFloatMax = std::numeric_limits<float>::max();

}  // namespace

float RoundedBeyondFloats(double x, bool up) {
  if (std::isnan(x)) return static_cast<float>(x);
  if (x > 0) return up || x == kInf ? kFloatInf : kFloatMax;
  return !up || x == -kInf ? -kFloatInf : -kFloatMax;
}

namespace {

BinKeys KeysOf(const SmallestThree& smallest, std::uint32_t count,
               double room) {
  const BinFloors floors = FloorsFrom(smallest, count);
  // One for one needs room and a strictly larger item: as floats, one at
  // least the next above the item rounded down. Two for one needs an item at
  // least as large as the pair (infinite below two items).
  const float one = room > 0 ? NextAbove(RoundedDown(floors.item)) : kFloatInf;
  return {std::min(one, RoundedDown(floors.pair)), RoundedDown(floors.triple)};
}

}  // namespace

void SettledBins::StartRepair() {
  if (++repair_ == 0) {
    // The numbers came round: no bin's may match a new one by chance.
    for (Known& known : known_) known.repair = 0;
    repair_ = 1;
  }
}

void SettledBins::Reset(const Packing& packing,
                        const std::vector<std::uint32_t>& starts,
                        ItemSizes sizes) {
  StartRepair();
  const std::size_t bins = packing.size();
  keys_.resize(bins);
  // Every item's size is read, by id: in a large packing those reads land
  // anywhere, so the sizes of the items a little further on are asked for
  // while a bin is keyed, and the reads overlap.
  constexpr std::uint32_t kItemsAhead = 64;
  const std::uint32_t* ids = packing.ids.data();
  const std::uint32_t items =
      bins == 0 ? 0 : starts[bins - 1] + packing.counts[bins - 1];
  std::uint32_t asked = 0;
  for (std::size_t k = 0; k < bins; ++k) {
    const std::uint32_t ahead = std::min(starts[k] + kItemsAhead, items);
    for (; asked < ahead; ++asked) sizes.LoadAhead(ids[asked]);
    Update(k, packing, starts, sizes);
  }
}

SmallestThree* SettledBins::Smallest(std::size_t bin) {
  if (bin >= known_.size()) known_.resize(bin + 1);
  Known& known = known_[bin];
  if (known.repair != repair_) {
    known.repair = repair_;
    known.smallest.stale = true;
  }
  return &known.smallest;
}

void SettledBins::Update(std::size_t bin, const Packing& packing,
                         const std::vector<std::uint32_t>& starts,
                         ItemSizes sizes) {
  if (bin >= keys_.size()) keys_.resize(packing.size());
  SmallestThree& smallest = *Smallest(bin);
  const std::uint32_t count = packing.counts[bin];
  if (smallest.stale) {
    smallest = SmallestOf(packing.ids.data() + starts[bin], count, sizes);
  }
  keys_[bin] = KeysOf(smallest, count, packing.room(bin));
}

namespace {

// Four lanes side by side, as the compiler's vector extension gives them:
// a block of bins is tested and added up without a branch per bin, on any
// processor.
typedef float Floats4 __attribute__((vector_size(16)));
typedef std::uint32_t Counts4 __attribute__((vector_size(16)));
typedef std::int32_t Mask4 __attribute__((vector_size(16)));

constexpr std::size_t kBlock = 8;  // Bins tested at once.

template <typename Vector, typename T>
Vector Load(const T* from) {
  Vector v;
  std::memcpy(&v, from, sizeof v);
  return v;
}

// Whether any of the kBlock bins from `keys` is open: two bins' keys per
// vector, against the reach laid out alike. A comparison with NaN is false,
// as in the test of one bin.
bool AnyOpen(const BinKeys* keys, Floats4 reach) {
  static_assert(sizeof(BinKeys) == 2 * sizeof(float), "keys side by side");
  Mask4 open = Load<Floats4>(keys) <= reach;
  for (std::size_t j = 2; j < kBlock; j += 2) {
    open |= Load<Floats4>(keys + j) <= reach;
  }
  std::int32_t lanes[4];
  std::memcpy(lanes, &open, sizeof lanes);
  return (lanes[0] | lanes[1] | lanes[2] | lanes[3]) != 0;
}

// Adds the draws of the kBlock settled bins whose counts start at `counts`
// to the lanes of `needing_one` and `needing_two`, as PassedOver::Add does
// one bin.
void AddBlock(const std::uint32_t* counts, Counts4& needing_one,
              Counts4& needing_two) {
  // A move's draws for four bins: its count where the bin is large enough.
  // Comparisons give all ones where true.
  const auto draws = [](const MoveShape& move, Counts4 count) {
    return (Counts4)(count >= move.out) & move.out;
  };
  for (std::size_t j = 0; j < kBlock; j += 4) {
    const Counts4 count = Load<Counts4>(counts + j);
    needing_one += draws(kTwoForOne, count) + draws(kOneForOne, count);
    needing_two += draws(kThreeForTwo, count);
  }
}

}  // namespace

std::size_t SettledBins::NextOpen(std::size_t from, const LooseReach& reach,
                                  const std::uint32_t* counts,
                                  PassedOver& passed) const {
  const std::size_t bins = keys_.size();
  // Without loose items no move draws or trades.
  if (reach.count == 0) return bins;
  const float largest = reach.largest, largest_two = reach.largest_two;
  // Counted in a local: through `passed`, each bin would wait for the last
  // one's store.
  PassedOver run;
  std::size_t k = from;
  // Most bins are settled: a block of them is passed over with one test of
  // all its keys, and their draws are added up side by side.
  const Floats4 reach4 = {largest, largest_two, largest, largest_two};
  Counts4 needing_one = {}, needing_two = {};
  while (k + kBlock <= bins && !AnyOpen(&keys_[k], reach4)) {
    AddBlock(counts + k, needing_one, needing_two);
    k += kBlock;
  }
  for (int lane = 0; lane < 4; ++lane) {
    run.needing_one += needing_one[lane];
    run.needing_two += needing_two[lane];
  }
  for (; k < bins; ++k) {
    if (keys_[k].one <= largest || keys_[k].three <= largest_two) break;
    run.Add(counts[k]);
  }
  passed.Add(run);
  return k;
}
