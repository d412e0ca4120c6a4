// SPDX-License-Identifier: GPL-3.0-or-later
#include "engines/ga_certified_bins.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Buckets per kind of window, over sizes up to the capacity.
constexpr std::size_t kBuckets = 4096;
// A window over more buckets than this is not filed: its bin is left to be
// visited. Bins that wide are few, and each item given back would look at
// their certificates.
constexpr std::size_t kWidest = 16;
// Certificates pay when each passes over this many visits or more: making
// one costs about as much as that many visits.
constexpr double kPayback = 2;
// How much the counts of the last repair weigh against those before.
constexpr double kFading = 0.9;
// While certificates do not pay, one repair in this many makes them anyway.
constexpr std::uint64_t kTryEvery = 64;
constexpr std::uint32_t kNoItem = std::numeric_limits<std::uint32_t>::max();

// A window's bounds are worked out with rounding, as the moves' tests are:
// it is widened by far more than any rounding of them could reach.
constexpr double kMargin = 1e-9;

std::uint32_t FirstIdOf(const LooseItems& loose) {
  return loose.empty() ? kNoItem : loose.FirstId();
}

}  // namespace

void CertifiedBins::StartRepair(double capacity, const LooseItems& loose) {
  if (enabled_) {
    made_lately_ = made_lately_ * kFading + static_cast<double>(made_);
    passed_lately_ = passed_lately_ * kFading + static_cast<double>(passed_);
  }
  made_ = passed_ = 0;
  repair_start_ = epoch_;
  ++repairs_;
  for (const std::uint32_t bucket : filled_) newest_[bucket] = kNoEntry;
  filled_.clear();
  filed_.clear();
  highest_ = -std::numeric_limits<double>::infinity();
  ++first_changes_;
  first_id_ = FirstIdOf(loose);
  largest_ = loose.largest();
  // Certificates are made while they pay: while each lets a pass go by a
  // few bins it would have visited. Where they do not, a repair now and
  // then tries them again.
  const bool pays = passed_lately_ >= kPayback * made_lately_;
  enabled_ = capacity > 0 && std::isfinite(capacity) &&
             (pays || repairs_ % kTryEvery == 0);
  if (!enabled_) return;
  buckets_ = kBuckets;
  newest_.resize(2 * buckets_, kNoEntry);
  per_size_ = static_cast<double>(buckets_) / capacity;
}

std::size_t CertifiedBins::Bucket(double size) const {
  if (!(size > 0)) return 0;
  const double at = size * per_size_;
  return at >= static_cast<double>(buckets_) ? buckets_ - 1
                                             : static_cast<std::size_t>(at);
}

bool CertifiedBins::File(std::uint32_t bin, double low, double high,
                         std::size_t offset) {
  const double margin = kMargin * (std::fabs(low) + std::fabs(high));
  // No loose item, nor two, reaches a window above the largest.
  const double reach = offset == 0 ? largest_ : largest_ + largest_;
  if (low - margin > reach) return true;
  const std::size_t first = Bucket(low - margin);
  const std::size_t last = Bucket(high + margin);
  if (last - first >= kWidest) return false;
  highest_ = std::max(highest_, high + margin);
  const auto epoch = static_cast<std::uint32_t>(standing_[bin].epoch);
  for (std::size_t bucket = offset + first; bucket <= offset + last; ++bucket) {
    if (newest_[bucket] == kNoEntry) {
      filled_.push_back(static_cast<std::uint32_t>(bucket));
    }
    filed_.push_back({bin, epoch, newest_[bucket]});
    newest_[bucket] = static_cast<std::uint32_t>(filed_.size() - 1);
  }
  return true;
}

bool CertifiedBins::FileWindows(std::uint32_t bin) {
  const Certificate& c = certificates_[bin];
  for (std::uint32_t i = 0; c.room > 0 && i < c.count; ++i) {
    if (!File(bin, c.sizes[i], c.sizes[i] + c.room, 0)) return false;
  }
  if (!(c.room >= 0)) return true;
  for (std::uint32_t i = 0; i < c.count; ++i) {
    for (std::uint32_t j = i + 1; j < c.count; ++j) {
      const double out = c.sizes[i] + c.sizes[j];
      if (!File(bin, out, out + c.room, 0)) return false;
    }
  }
  if (c.count < 3) return true;
  const double out = c.sizes[0] + c.sizes[1] + c.sizes[2];
  return File(bin, out, out + c.room, buckets_);
}

bool CertifiedBins::OpensOneOrTwo(const Certificate& c, double f) {
  const double room = c.room;
  // The moves' own tests, for each outcome of their draws.
  for (std::uint32_t i = 0; room > 0 && i < c.count; ++i) {
    if (f > c.sizes[i] && room >= f - c.sizes[i]) return true;
  }
  if (!(room >= 0)) return false;
  for (std::uint32_t i = 0; i < c.count; ++i) {
    for (std::uint32_t j = i + 1; j < c.count; ++j) {
      const double out = c.sizes[i] + c.sizes[j];
      if (!(f < out) && room >= f - out) return true;
    }
  }
  return false;
}

bool CertifiedBins::OpensThree(const Certificate& c, double f, double first) {
  if (c.count < 3 || !(c.room >= 0)) return false;
  const double out = c.sizes[0] + c.sizes[1] + c.sizes[2];
  return !(f + first < out) && c.room >= f + first - out;
}

bool CertifiedBins::ThreeCanTrade(const Certificate& c,
                                  const LooseItems& loose) {
  if (loose.empty() || !(c.room >= 0)) return false;
  const double out = c.sizes[0] + c.sizes[1] + c.sizes[2];
  return loose.PartnerOfFirstFitting(out, c.room) != LooseItems::kNone;
}

bool CertifiedBins::HoldsWithNewFirst(std::size_t bin,
                                      const LooseItems& loose) {
  Standing& standing = standing_[bin];
  if (ThreeCanTrade(certificates_[bin], loose)) {
    standing.epoch = 0;
    return false;
  }
  standing.first = first_changes_;
  return true;
}

bool CertifiedBins::Certify(std::size_t bin, const BinSlice& slice,
                            const LooseItems& loose) {
  if (!enabled_ || slice.count < 2 || slice.count > 3) return false;
  if (bin >= certificates_.size()) {
    certificates_.resize(bin + 1);
    standing_.resize(bin + 1);
  }
  Certificate& c = certificates_[bin];
  Standing& standing = standing_[bin];
  standing.epoch = 0;
  c.count = slice.count;
  c.room = slice.room();
  // A window is as wide as the room: one wider than a bucket takes can
  // only fail to be filed, after all the searches.
  if (!std::isfinite(c.room) || c.room * per_size_ > kWidest - 2) {
    return false;
  }
  for (std::uint32_t i = 0; i < c.count; ++i) {
    c.sizes[i] = slice.SizeAt(i);
    if (!std::isfinite(c.sizes[i])) return false;
  }
  if (c.count == 3 && ThreeCanTrade(c, loose)) return false;
  for (std::uint32_t i = 0; c.room >= 0 && i < c.count; ++i) {
    for (std::uint32_t j = i + 1; j < c.count; ++j) {
      const double out = c.sizes[i] + c.sizes[j];
      if (loose.FirstAsLargeFitting(out, c.room) != LooseItems::kNone) {
        return false;
      }
    }
  }
  for (std::uint32_t i = 0; c.room > 0 && i < c.count; ++i) {
    if (loose.FirstLargerFitting(c.sizes[i], c.room) != LooseItems::kNone) {
      return false;
    }
  }
  ++made_;
  standing.epoch = ++epoch_;
  standing.first = c.count == 3 ? first_changes_ : kAlways;
  if (FileWindows(static_cast<std::uint32_t>(bin))) return true;
  standing.epoch = 0;
  return false;
}

void CertifiedBins::Drop(std::size_t bucket, double f, double first,
                         bool three) {
  for (std::uint32_t entry = newest_[bucket]; entry != kNoEntry;
       entry = filed_[entry].next) {
    const Filed& filed = filed_[entry];
    Standing& standing = standing_[filed.bin];
    if (static_cast<std::uint32_t>(standing.epoch) != filed.epoch ||
        !Valid(standing)) {
      continue;
    }
    const Certificate& c = certificates_[filed.bin];
    // A certificate counting another first item is looked at again anyway.
    const bool opens =
        three ? standing.first == first_changes_ && OpensThree(c, f, first)
              : OpensOneOrTwo(c, f);
    if (opens) standing.epoch = 0;
  }
}

void CertifiedBins::DropOpened(LooseItems& loose, ItemSizes sizes) {
  const std::uint32_t first_id = FirstIdOf(loose);
  if (first_id != first_id_) {
    first_id_ = first_id;
    ++first_changes_;
  }
  if (first_id != kNoItem) {
    const double first = loose.FirstSize();
    for (const std::uint32_t id : loose.given()) {
      const double f = sizes[id];
      // Past the highest window the last bucket would only be looked
      // through for nothing.
      if (f <= highest_) Drop(Bucket(f), f, first, false);
      // The first item itself is no partner, but looking costs no more.
      if (f + first <= highest_) {
        Drop(buckets_ + Bucket(f + first), f, first, true);
      }
    }
  }
  loose.ForgetGiven();
}
