// SPDX-License-Identifier: GPL-3.0-or-later
#include "engines/holed_bin.h"

#include <algorithm>

HoledBin::HoledBin(std::uint32_t length, std::uint32_t* tree)
    : length_(length), tree_(tree) {
  top_ = 1;
  while (top_ <= length_ / 2) top_ *= 2;
}

void HoledBin::CloseUp(std::uint32_t* ids, std::uint32_t count) {
  if (!holed_ || end_ == count) return;
  std::uint32_t to = 0;
  while (ids[to] != kHole) ++to;  // The first hole: all before it stay.
  // Each id is written at the cursor, which moves past it unless it is a
  // hole: no branch on where the holes fall.
  for (std::uint32_t slot = to + 1; slot < end_; ++slot) {
    const std::uint32_t id = ids[slot];
    ids[to] = id;
    to += id != kHole;
  }
  assert(to == count);
  end_ = to;
  // Without holes no tree is needed; the next hole plants it again.
  tree_kept_ = false;
}

void HoledBin::Plant(std::uint32_t count) {
  assert(end_ == count);
  (void)count;
  // Entry i - 1 counts the slots from i - (i & -i) to i - 1 that are below
  // end_: all of them up to entry end_ - 1, then fewer, then none.
  for (std::uint32_t i = 1; i <= end_; ++i) tree_[i - 1] = i & (0u - i);
  for (std::uint32_t i = end_ + 1; i <= length_; ++i) {
    const std::uint32_t from = i - (i & (0u - i));
    tree_[i - 1] = end_ > from ? end_ - from : 0;
  }
  tree_kept_ = true;
}

void HoledBins::StartRepair(std::size_t ids) {
  if (trees_.size() < ids) trees_.resize(ids);
  kept_.clear();
  if (++repair_ == 0) {
    // The numbers came round: no entry may match a new one by chance.
    for (Entry& entry : bins_) entry.repair = 0;
    repair_ = 1;
  }
}

HoledBin* HoledBins::Of(std::size_t bin, std::uint32_t start,
                        std::uint32_t length) {
  if (bin >= bins_.size()) bins_.resize(bin + 1);
  Entry& entry = bins_[bin];
  if (entry.repair != repair_) {
    assert(std::size_t{start} + length <= trees_.size());
    entry.bin = HoledBin(length, trees_.data() + start);
    entry.repair = repair_;
    kept_.push_back(static_cast<std::uint32_t>(bin));
  }
  return &entry.bin;
}

void HoledBins::CloseUpAll(std::uint32_t* ids,
                           const std::vector<std::uint32_t>& starts,
                           const std::uint32_t* counts) {
  for (const std::uint32_t bin : kept_) {
    bins_[bin].bin.CloseUp(ids + starts[bin], counts[bin]);
  }
  kept_.clear();
}
