// SPDX-License-Identifier: GPL-3.0-or-later
#include "engines/loose_items.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <utility>

namespace {

// Buckets per rung: enough that a narrow window's buckets seldom hold an
// item outside it.
constexpr std::size_t kBucketsPerRung = 4;
// How much the counts of the last list weigh against those before.
constexpr double kFading = 0.9;
// At most this many buckets: their marks stay a few cache lines a window.
constexpr std::size_t kMostBuckets = std::size_t{1} << 18;
// A window over more buckets than this is answered without a look: it is
// too wide to be empty often, and the look would cost more than a search.
constexpr std::size_t kWidestLook = 512;

}  // namespace

OccupiedSizes::OccupiedSizes(const std::vector<double>& sizes,
                             std::size_t per_rung) {
  const double largest = sizes.empty() ? 0 : sizes.front();
  const auto nan = [](double size) { return std::isnan(size); };
  if (!(largest > 0) || !std::isfinite(largest) ||
      std::any_of(sizes.begin(), sizes.end(), nan)) {
    return;
  }
  std::size_t buckets = 64;
  while (buckets < sizes.size() * per_rung && buckets < kMostBuckets) {
    buckets *= 2;
  }
  per_size_ = static_cast<double>(buckets) / largest;
  last_bucket_ = static_cast<double>(buckets - 1);
  bucket_of_.reserve(sizes.size());
  for (const double size : sizes) {
    bucket_of_.push_back(static_cast<std::uint32_t>(Bucket(size)));
  }
  marked_.assign(buckets / 64, 0);
  marking_ = true;
}

void OccupiedSizes::Clear() {
  if (bucket_of_.empty()) return;
  if (marking_) std::fill(marked_.begin(), marked_.end(), 0);
  asked_lately_ = asked_lately_ * kFading + static_cast<double>(asked_);
  changes_lately_ = changes_lately_ * kFading + static_cast<double>(changes_);
  asked_ = changes_ = 0;
  marking_ = asked_lately_ >= changes_lately_;
}

bool OccupiedSizes::LookAcross(std::size_t first, std::size_t last) const {
  if (last - first > kWidestLook) return true;
  const std::size_t first_word = first >> 6, last_word = last >> 6;
  // The bits from `first` on in its word, up to `last` in its word.
  const std::uint64_t from = ~std::uint64_t{0} << (first & 63);
  const std::uint64_t to = ~std::uint64_t{0} >> (63 - (last & 63));
  std::uint64_t any = (marked_[first_word] & from) | (marked_[last_word] & to);
  for (std::size_t w = first_word + 1; w < last_word; ++w) any |= marked_[w];
  return any != 0;
}

LooseItems::LooseItems(std::shared_ptr<const ItemSizeTable> table,
                       std::size_t listed_limit)
    : table_(std::move(table)),
      sizes_(table_->by_rank().data()),
      rungs_(static_cast<std::uint32_t>(table_->by_rank().size())),
      rung_(table_->sizes().rank),
      smallest_(table_->smallest()),
      smallest_pair_(table_->smallest_pair()),
      smallest_triple_(table_->smallest_triple()),
      head_(rungs_, kEnd),
      tail_(rungs_, kEnd),
      count_(rungs_, 0),
      next_(table_->ids(), kEnd),
      nonempty_(rungs_),
      listed_(rungs_ > kBucketedFrom
                  ? std::min(listed_limit, kListedWithBuckets)
                  : listed_limit) {
  if (rungs_ > listed_limit) guide_ = SizeGuide(table_->by_rank());
  if (rungs_ > kBucketedFrom) {
    occupied_ = OccupiedSizes(table_->by_rank(), kBucketsPerRung);
  }
}

LooseItems::Rung LooseItems::SecondRung() const {
  if (count_[first_] >= 2) return first_;
  if (listed_.listed()) return listed_.size() >= 2 ? listed_[1] : kNone;
  return nonempty_.FindFrom(first_ + 1);
}

void LooseItems::Added(Rung rung) {
  if (count_[rung]++ == 0) {
    nonempty_.Insert(rung);
    occupied_.Held(rung);
    ++held_;
    listed_.Held(rung, sizes_[rung], held_);
    if (first_ == kNone || rung < first_) first_ = rung;
  }
  ++size_;
  second_ = kStale;
}

void LooseItems::Taken(Rung rung) {
  if (--count_[rung] == 0) {
    nonempty_.Erase(rung);
    occupied_.Emptied(rung, nonempty_);
    --held_;
    listed_.Emptied(rung, held_, nonempty_, sizes_);
    if (rung == first_) {
      first_ = listed_.listed() ? (listed_.size() == 0 ? kNone : listed_[0])
                                : nonempty_.FindFrom(rung);
    }
  }
  --size_;
  second_ = kStale;
}

void LooseItems::Append(std::uint32_t id) {
  assert(id < table_->ids() && table_->item(id) != nullptr);
  AppendTo(rung_[id], id);
}

void LooseItems::AppendTo(Rung rung, std::uint32_t id) {
  next_[id] = kEnd;
  if (count_[rung] == 0) {
    head_[rung] = id;
  } else {
    next_[tail_[rung]] = id;
  }
  tail_[rung] = id;
  Added(rung);
}

void LooseItems::AppendAll(const std::uint32_t* ids, std::size_t count) {
  if (count > 1) listed_.Drop();
  // A block of ids at a time: their rungs are read first, and where each
  // rung's chain ends asked for, so that the reads of a block, which land
  // anywhere among many sizes, overlap instead of waiting one by one.
  constexpr std::size_t kBlock = 32;
  Rung rungs[kBlock];
  std::size_t from = 0;
  for (; from + kBlock <= count; from += kBlock) {
    for (std::size_t i = 0; i < kBlock; ++i) {
      assert(ids[from + i] < table_->ids());
      rungs[i] = rung_[ids[from + i]];
    }
    for (std::size_t i = 0; i < kBlock; ++i) {
      __builtin_prefetch(&count_[rungs[i]]);
      __builtin_prefetch(&tail_[rungs[i]]);
    }
    for (std::size_t i = 0; i < kBlock; ++i) AppendTo(rungs[i], ids[from + i]);
  }
  for (; from < count; ++from) Append(ids[from]);
  listed_.Relist(held_, nonempty_, sizes_);
}

void LooseItems::GiveBack(std::uint32_t id) {
  assert(id < table_->ids() && table_->item(id) != nullptr);
  const Rung rung = rung_[id];
  next_[id] = head_[rung];
  head_[rung] = id;
  if (count_[rung] == 0) tail_[rung] = id;
  Added(rung);
  given_.push_back(id);
}

std::uint32_t LooseItems::Take(Rung rung) {
  assert(count_[rung] > 0);
  const std::uint32_t id = head_[rung];
  const std::uint32_t after = next_[id];
  head_[rung] = after;
  // The next take from this rung reads where the chain goes from there;
  // in a long list that lies anywhere.
  if (after != kEnd) __builtin_prefetch(&next_[after]);
  Taken(rung);
  return id;
}

void LooseItems::clear() {
  ForEachHeldRung([this](Rung rung) { count_[rung] = 0; });
  occupied_.Clear();
  if (listed_.listed()) {
    for (std::size_t i = 0; i < listed_.size(); ++i) {
      nonempty_.Erase(listed_[i]);
    }
  } else {
    // Thousands of rungs hold items: a pass over every word of the set
    // costs less than erasing them one by one.
    nonempty_.Clear();
  }
  size_ = 0;
  given_.clear();
  held_ = 0;
  listed_.Clear();
  first_ = kNone;
  second_ = kStale;
}

std::vector<Item*> LooseItems::items() const {
  std::vector<std::uint32_t> ids;
  Ids(ids);
  std::vector<Item*> in_order;
  for (std::uint32_t id : ids) in_order.push_back(table_->item(id));
  return in_order;
}

void LooseItems::Ids(std::vector<std::uint32_t>& ids) const {
  if (size_ < kWalksFrom) {
    ids.clear();
    ForEachHeldRung([this, &ids](Rung rung) {
      for (std::uint32_t id = head_[rung];; id = next_[id]) {
        ids.push_back(id);
        if (id == tail_[rung]) break;
      }
    });
    return;
  }
  // Each rung's items go to a known place, after those of the rungs before
  // it. The first item of every rung is written there in one sweep; the
  // chains of longer rungs are then walked side by side, as each step of a
  // chain waits on memory for the next id, and one walk at a time would
  // wait for every item in turn.
  ids.resize(size_);
  chains_.clear();
  std::uint32_t at = 0;
  ForEachHeldRung([this, &ids, &at](Rung rung) {
    ids[at] = head_[rung];
    if (count_[rung] > 1) chains_.push_back({head_[rung], at, count_[rung]});
    at += count_[rung];
  });
  WalkChains(ids.data());
}

void LooseItems::WalkChains(std::uint32_t* ids) const {
  constexpr std::size_t kSideBySide = 16;
  Chain walks[kSideBySide];
  std::size_t walking = 0, next = 0;
  while (walking < kSideBySide && next < chains_.size()) {
    walks[walking++] = chains_[next++];
  }
  while (walking > 0) {
    for (std::size_t w = 0; w < walking;) {
      Chain& walk = walks[w];
      walk.id = next_[walk.id];
      ids[++walk.at] = walk.id;
      if (--walk.left > 1) {
        ++w;
      } else if (next < chains_.size()) {
        walk = chains_[next++];
        ++w;
      } else {
        walk = walks[--walking];
      }
    }
  }
}
