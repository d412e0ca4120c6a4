// SPDX-License-Identifier: GPL-3.0-or-later
#include "engines/loose_items.h"

#include <cassert>
#include <utility>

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
      listed_(listed_limit) {
  if (rungs_ > listed_limit) guide_ = SizeGuide(table_->by_rank());
}

LooseItems::Rung LooseItems::SecondRung() const {
  if (count_[first_] >= 2) return first_;
  if (listed_.listed()) return listed_.size() >= 2 ? listed_[1] : kNone;
  return nonempty_.FindFrom(first_ + 1);
}

void LooseItems::Added(Rung rung) {
  if (count_[rung]++ == 0) {
    nonempty_.Insert(rung);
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
  if (count > 1) listed_.Drop();
  for (std::size_t i = 0; i < count; ++i) Append(ids[i]);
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
  head_[rung] = next_[id];
  Taken(rung);
  return id;
}

void LooseItems::clear() {
  ForEachHeldRung([this](Rung rung) { count_[rung] = 0; });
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
  ids.clear();
  ForEachHeldRung([this, &ids](Rung rung) {
    for (std::uint32_t id = head_[rung];; id = next_[id]) {
      ids.push_back(id);
      if (id == tail_[rung]) break;
    }
  });
}
