// SPDX-License-Identifier: GPL-3.0-or-later
// A packing as a population keeps it between uses: the same ids, bin after
// bin, with the fills and counts in fewer bytes. At a million items a
// population holds hundreds of packings of hundreds of thousands of bins,
// and those two arrays were half of each; the operators work on a Packing,
// read from here and written back.
#ifndef QUARRIMEL_ENGINES_STORED_PACKING_H_
#define QUARRIMEL_ENGINES_STORED_PACKING_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engines/packing.h"

class StoredPacking {
 public:
  // Keeps `packing`, which must be at rest, taking its ids: the packing is
  // left with the ids this one held before, as storage to reuse, and with
  // its fills and counts.
  void Keep(Packing& packing);
  // Writes the packing kept into `packing`, exactly as it was kept.
  void CopyTo(Packing& packing) const;

  std::size_t size() const { return small_counts_.size(); }  // Bins.
  double capacity() const { return capacity_; }
  // The filled size of bin `bin`.
  double fill(std::size_t bin) const {
    return whole_ ? whole_fills_[bin] : fills_[bin];
  }
  // Whether bin by bin both hold as many items.
  bool SameCounts(const StoredPacking& other) const {
    return small_counts_ == other.small_counts_ &&
           large_counts_ == other.large_counts_;
  }

 private:
  // A count of at least this is kept in large_counts_, in bin order.
  static constexpr std::uint8_t kLarge = 255;

  std::vector<std::uint32_t> ids_;
  // Fills are whole numbers below 2^32 whenever the sizes are numbers of
  // bytes below a few GiB a bin, as they nearly always are; kept as such
  // they take half the room, and read back as the same doubles. Any other
  // fill keeps the packing's fills as doubles.
  bool whole_ = true;
  std::vector<std::uint32_t> whole_fills_;
  std::vector<double> fills_;
  // Files fill bins with thousands, other items with a few: a byte holds
  // the count of nearly every bin.
  std::vector<std::uint8_t> small_counts_;
  std::vector<std::uint32_t> large_counts_;
  double capacity_ = 0;
};

#endif  // QUARRIMEL_ENGINES_STORED_PACKING_H_
