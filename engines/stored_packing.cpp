// SPDX-License-Identifier: GPL-3.0-or-later
#include "engines/stored_packing.h"

#include <cmath>

namespace {

// Whether `fill` reads back from a 32-bit whole number as the same double,
// its sign included.
bool IsWhole32(double fill) {
  // A negative zero passes the first three tests but would read back from a whole number as a
  // positive zero, so the sign test sends it to the doubles. NaN fails the first test, and
  // 4294967296.0 fails the second.
  return fill >= 0 && fill <= 4294967295.0 && std::floor(fill) == fill &&
         !std::signbit(fill);
}

}  // namespace

// The ids are swapped in either case, so `packing` is left with this store's former ids storage to
// reuse. Kept compact, the fills and counts are copied narrower, and `packing` keeps its own
// arrays.
void StoredPacking::Keep(Packing& packing, bool compact) {
  compact_ = compact;
  capacity_ = packing.capacity;
  ids_.swap(packing.ids);
  if (!compact) {
    whole_ = false;
    fills_.swap(packing.used);
    counts_.swap(packing.counts);
    return;
  }
  KeepFills(packing);
  KeepCounts(packing);
}

void StoredPacking::KeepFills(const Packing& packing) {
  const std::size_t bins = packing.size();
  const double* used = packing.used.data();
  whole_ = true;
  // One flag for the whole packing: a single fill that is not a 32-bit whole number, such as
  // 4294967296 or 0.5, keeps every fill as a double.
  for (std::size_t k = 0; k < bins; ++k) whole_ &= IsWhole32(used[k]);
  if (whole_) {
    whole_fills_.resize(bins);
    for (std::size_t k = 0; k < bins; ++k) {
      whole_fills_[k] = static_cast<std::uint32_t>(used[k]);
    }
    fills_.clear();
  } else {
    fills_.assign(used, used + bins);
    whole_fills_.clear();
  }
}

void StoredPacking::KeepCounts(const Packing& packing) {
  const std::size_t bins = packing.size();
  counts_.clear();
  small_counts_.resize(bins);
  large_counts_.clear();
  for (std::size_t k = 0; k < bins; ++k) {
    const std::uint32_t count = packing.counts[k];
    // A count of 255 or more stores kLarge as a marker and appends the real count. Counts {254,
    // 255, 256} give small {254, 255, 255} and large {255, 256}.
    if (count >= kLarge) large_counts_.push_back(count);
    small_counts_[k] =
        count >= kLarge ? kLarge : static_cast<std::uint8_t>(count);
  }
}

// A compact packing is rebuilt into `packing`'s own used and counts arrays. `large` walks
// large_counts_ in step with the markers it meets, which is why those counts must stay in bin
// order.
void StoredPacking::Lend(Packing& packing) {
  packing.capacity = capacity_;
  ids_.swap(packing.ids);
  if (!compact_) {
    fills_.swap(packing.used);
    counts_.swap(packing.counts);
    return;
  }
  const std::size_t bins = size();
  packing.used.resize(bins);
  packing.counts.resize(bins);
  double* used = packing.used.data();
  if (whole_) {
    for (std::size_t k = 0; k < bins; ++k) used[k] = whole_fills_[k];
  } else {
    for (std::size_t k = 0; k < bins; ++k) used[k] = fills_[k];
  }
  std::size_t large = 0;
  for (std::size_t k = 0; k < bins; ++k) {
    const std::uint8_t small = small_counts_[k];
    packing.counts[k] = small == kLarge ? large_counts_[large++] : small;
  }
}

// Kept compact, only the ids come back: the store still holds its narrow copies, and `packing`
// keeps the used and counts that Lend wrote.
void StoredPacking::Return(Packing& packing) {
  ids_.swap(packing.ids);
  if (!compact_) {
    fills_.swap(packing.used);
    counts_.swap(packing.counts);
  }
}
