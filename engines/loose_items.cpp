// SPDX-License-Identifier: GPL-3.0-or-later
#include "engines/loose_items.h"

#include <cassert>

LooseItems::LooseItems(const std::vector<Item*>& all, std::size_t listed_limit)
    : listed_limit_(listed_limit) {
  std::size_t ids = 0;
  for (const Item* item : all) ids = std::max(ids, item->id + 1);
  rung_.assign(ids, 0);
  item_.assign(ids, nullptr);
  next_.assign(ids, kEnd);
  std::vector<Item*> by_size(all);
  std::stable_sort(by_size.begin(), by_size.end(), BySizeDescending);
  for (Item* item : by_size) {
    if (sizes_.empty() || sizes_.back() != item->size) {
      sizes_.push_back(item->size);
    }
    rung_[item->id] = static_cast<std::uint32_t>(sizes_.size() - 1);
    item_[item->id] = item;
  }
  head_.assign(sizes_.size(), kEnd);
  tail_.assign(sizes_.size(), kEnd);
  count_.assign(sizes_.size(), 0);
  nonempty_ = RungSet(static_cast<std::uint32_t>(sizes_.size()));
  if (sizes_.size() > listed_limit_) guide_ = SizeGuide(sizes_);
  if (!sizes_.empty()) {
    smallest_ = sizes_.back();
    smallest_pair_ = smallest_ + smallest_;
    smallest_triple_ = smallest_ + smallest_ + smallest_;
  }
}

LooseItems::Rung LooseItems::SecondRung() const {
  if (count_[first_] >= 2) return first_;
  if (listed_) return listed_rungs_.size() >= 2 ? listed_rungs_[1] : kNone;
  return nonempty_.FindFrom(first_ + 1);
}

void LooseItems::Added(Rung rung) {
  if (count_[rung]++ == 0) {
    nonempty_.Insert(rung);
    ++held_;
    if (listed_) List(rung);
    if (first_ == kNone || rung < first_) first_ = rung;
  }
  ++size_;
  second_ = kStale;
}

void LooseItems::Taken(Rung rung) {
  if (--count_[rung] == 0) {
    nonempty_.Erase(rung);
    --held_;
    if (listed_) {
      Unlist(rung);
    } else if (held_ <= listed_limit_ / 2) {
      Relist();
    }
    if (rung == first_) {
      first_ = listed_ ? (listed_rungs_.empty() ? kNone : listed_rungs_[0])
                       : nonempty_.FindFrom(rung);
    }
  }
  --size_;
  second_ = kStale;
}

void LooseItems::List(Rung rung) {
  if (held_ > listed_limit_) {
    listed_ = false;
    listed_rungs_.clear();
    listed_sizes_.clear();
    return;
  }
  const auto at =
      std::lower_bound(listed_rungs_.begin(), listed_rungs_.end(), rung);
  listed_sizes_.insert(listed_sizes_.begin() + (at - listed_rungs_.begin()),
                       sizes_[rung]);
  listed_rungs_.insert(at, rung);
}

void LooseItems::Unlist(Rung rung) {
  const auto at =
      std::lower_bound(listed_rungs_.begin(), listed_rungs_.end(), rung);
  listed_sizes_.erase(listed_sizes_.begin() + (at - listed_rungs_.begin()));
  listed_rungs_.erase(at);
}

void LooseItems::Relist() {
  for (Rung rung = nonempty_.First(); rung != kNone;
       rung = nonempty_.FindFrom(rung + 1)) {
    listed_rungs_.push_back(rung);
    listed_sizes_.push_back(sizes_[rung]);
  }
  listed_ = true;
}

void LooseItems::Append(std::uint32_t id) {
  assert(id < item_.size() && item_[id] != nullptr);
  const Rung rung = rung_[id];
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
  if (listed_ && count > 1) {
    listed_ = false;
    listed_rungs_.clear();
    listed_sizes_.clear();
  }
  for (std::size_t i = 0; i < count; ++i) Append(ids[i]);
  if (!listed_ && held_ <= listed_limit_) Relist();
}

void LooseItems::GiveBack(std::uint32_t id) {
  assert(id < item_.size() && item_[id] != nullptr);
  const Rung rung = rung_[id];
  next_[id] = head_[rung];
  head_[rung] = id;
  if (count_[rung] == 0) tail_[rung] = id;
  Added(rung);
}

std::uint32_t LooseItems::Take(Rung rung) {
  assert(count_[rung] > 0);
  const std::uint32_t id = head_[rung];
  head_[rung] = next_[id];
  Taken(rung);
  return id;
}

void LooseItems::clear() {
  ForEachHeldRung([this](Rung rung) { count_[rung] = 0; });
  if (listed_) {
    for (Rung rung : listed_rungs_) nonempty_.Erase(rung);
  } else {
    // Thousands of rungs hold items: a pass over every word of the set
    // costs less than erasing them one by one.
    nonempty_.Clear();
  }
  size_ = 0;
  held_ = 0;
  listed_rungs_.clear();
  listed_sizes_.clear();
  listed_ = true;
  first_ = kNone;
  second_ = kStale;
}

std::vector<Item*> LooseItems::items() const {
  std::vector<std::uint32_t> ids;
  Ids(ids);
  std::vector<Item*> in_order;
  for (std::uint32_t id : ids) in_order.push_back(item_[id]);
  return in_order;
}

void LooseItems::Ids(std::vector<std::uint32_t>& ids) const {
  ids.clear();
  ForEachHeldRung([this, &ids](Rung rung) {
    for (std::uint32_t id = head_[rung];; id = next_[id]) {
      ids.push_back(id);
      if (id == tail_[rung]) break;
    }
  });
}
