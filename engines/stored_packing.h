// SPDX-License-Identifier: GPL-3.0-or-later
// A packing as a population keeps it between the operators' uses. Kept
// plainly, it is a Packing handed back and forth without a copy. Kept
// compact, the fills and counts take fewer bytes: at a million items a
// population holds hundreds of packings of hundreds of thousands of bins,
// and those two arrays were half of each. A compact packing is read back
// into a Packing for the operators, and written again from one.
#ifndef QUARRIMEL_ENGINES_STORED_PACKING_H_
#define QUARRIMEL_ENGINES_STORED_PACKING_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engines/packing.h"

class StoredPacking {
 public:
  // Keeps `packing`, which must be at rest, plainly or compact, taking its
  // storage: what the packing is left with is storage to reuse, but for its
  // fills and counts when kept compact.
  void Keep(Packing& packing, bool compact);
  // Lends the packing kept to `packing`, which is left exactly as it was
  // kept, until Return(packing) or Keep(...) takes it back; this one holds
  // no packing meanwhile.
  void Lend(Packing& packing);
  // Takes back what Lend() lent, unchanged since.
  void Return(Packing& packing);

  std::size_t size() const {  // The bin count.
    return compact_ ? small_counts_.size() : counts_.size();
  }
  double capacity() const { return capacity_; }
  // The filled size of bin `bin`.
  double fill(std::size_t bin) const {
    return whole_ ? whole_fills_[bin] : fills_[bin];
  }
  // Bin `bin`'s item count, or for a compact packing kLarge when it is
  // that or more: then its count is among the large counts, in bin order.
  std::uint32_t count_or_large(std::size_t bin) const {
    return compact_ ? small_counts_[bin] : counts_[bin];
  }
  // Whether both have the same large counts, in order. With the same
  // count_or_large() for every bin, whether every bin holds as many items.
  // REQUIRES: both kept alike, plainly or compact.
  bool SameLargeCounts(const StoredPacking& other) const {
    return large_counts_ == other.large_counts_;
  }
  static constexpr std::uint8_t kLarge = 255;

 private:
  void KeepFills(const Packing& packing);
  void KeepCounts(const Packing& packing);
  bool compact_ = false;
  std::vector<std::uint32_t> ids_;
  // Plainly, the packing's own fills and counts.
  std::vector<double> fills_;
  std::vector<std::uint32_t> counts_;
  // Compact, the fills are whole numbers below 2^32 whenever the sizes are
  // numbers of bytes below a few GiB a bin, as they nearly always are: as
  // such they take half the room, and read back as the same doubles. Any
  // other fill keeps the packing's fills as doubles, in fills_.
  bool whole_ = false;
  std::vector<std::uint32_t> whole_fills_;
  // Files fill bins with thousands, other items with a few: a byte holds
  // the count of nearly every bin.
  std::vector<std::uint8_t> small_counts_;
  std::vector<std::uint32_t> large_counts_;
  double capacity_ = 0;
};

#endif  // QUARRIMEL_ENGINES_STORED_PACKING_H_
