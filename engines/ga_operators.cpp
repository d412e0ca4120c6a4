// SPDX-License-Identifier: GPL-3.0-or-later
#include "engines/ga_operators.h"

#include <algorithm>
#include <cassert>

#include "engines/ga_local_search.h"

namespace {

// One more than the largest id of `items`: the tables by id need that many
// entries.
std::size_t IdsBelow(const std::vector<Item*>& items) {
  std::size_t ids = 0;
  for (const Item* item : items) ids = std::max(ids, item->id + 1);
  return ids;
}

}  // namespace

GaOperators::GaOperators(const std::vector<Item*>& items, bool keep_keys)
    : keep_keys_(keep_keys), loose_(items), child_(IdsBelow(items)) {
  items_.assign(IdsBelow(items), nullptr);
  for (Item* item : items) {
    items_[item->id] = item;
  }
}

void GaOperators::Crossover(const Individual& p1, const Individual& p2,
                            Individual& c1, Individual& c2,
                            EngineDraws& draws) {
  assert(p1.bins.size() >= 2 && p2.bins.size() >= 2);
  const Section s1 = DrawSection(p1.bins.size(), draws);
  const Section s2 = DrawSection(p2.bins.size(), draws);
  BuildChild(p1.bins, p2.bins, s2, s1.first, first_child_, draws);
  BuildChild(p2.bins, p1.bins, s1, s2.first, second_child_, draws);
  // Only now are the children written, so neither read a replaced parent;
  // the swapped-out packings keep their storage for the next children.
  std::swap(c1.bins, first_child_);
  std::swap(c2.bins, second_child_);
}

void GaOperators::Mutate(Packing& bins, EngineDraws& draws) {
  const std::size_t k = draws.RandomIndex(bins.size());
  const std::uint32_t start = StartOf(bins, k);
  const std::uint32_t count = bins.counts[k];
  if (bins.carries_keys()) bins.keys.erase(bins.keys.begin() + k);
  loose_.clear();
  loose_.AppendAll(bins.ids.data() + start, count);
  bins.ids.erase(bins.ids.begin() + start, bins.ids.begin() + start + count);
  bins.used.erase(bins.used.begin() + k);
  bins.counts.erase(bins.counts.begin() + k);
  Reinsert(bins, loose_, draws);
}

void GaOperators::Reinsert(Packing& bins, LooseItems& loose,
                           EngineDraws& draws) {
  if (loose.empty()) return;
  StartsOf(bins, starts_);
  LendKeys(bins);
  Improve(bins, starts_, loose, sizes(), draws, settled_, shrunk_);
  if (!loose.empty() || !shrunk_.empty()) {
    loose.Ids(loose_ids_);
    first_fit_.Place(bins, starts_, shrunk_, loose_ids_.data(),
                     loose_ids_.size(), sizes());
    loose.clear();
    if (keep_keys_) UpdatePlacedKeys(bins);
  }
  if (keep_keys_) settled_.Swap(bins.keys);
}

void GaOperators::LendKeys(Packing& bins) {
  if (keep_keys_ && bins.carries_keys()) {
    settled_.Swap(bins.keys);
    settled_.StartRepair();
  } else {
    settled_.Reset(bins, starts_, sizes());
  }
}

void GaOperators::UpdatePlacedKeys(Packing& bins) {
  // First fit laid the bins out anew, and left the starts of these. Each
  // item placed is told to its bin's smallest sizes; then each bin that took
  // any is keyed once.
  const std::vector<std::uint32_t>& placed = first_fit_.placed_bins();
  for (std::size_t i = 0; i < placed.size(); ++i) {
    settled_.Smallest(placed[i])->Added(sizes()[loose_ids_[i]]);
  }
  GrowTo(keyed_, bins.size());
  for (const std::uint32_t k : placed) {
    if (keyed_[k]) continue;
    keyed_[k] = true;
    settled_.Update(k, bins, starts_, sizes());
  }
  for (const std::uint32_t k : placed) keyed_[k] = false;
}

void GaOperators::FirstFit(Packing& bins, const std::vector<Item*>& items) {
  loose_ids_.clear();
  for (const Item* item : items) {
    loose_ids_.push_back(static_cast<std::uint32_t>(item->id));
  }
  StartsOf(bins, starts_);
  shrunk_.clear();
  first_fit_.Place(bins, starts_, shrunk_, loose_ids_.data(), loose_ids_.size(),
                   sizes());
  if (keep_keys_) {
    StartsOf(bins, starts_);
    settled_.Reset(bins, starts_, sizes());
    settled_.Swap(bins.keys);
  }
}

GaOperators::Section GaOperators::DrawSection(std::size_t bin_count,
                                              EngineDraws& draws) {
  const TwoPositions two = draws.PickTwo(bin_count);
  return {two.first, two.second};
}

void GaOperators::BuildChild(const Packing& receiver, const Packing& donor,
                             Section donated, std::size_t insert_at,
                             Packing& child, EngineDraws& draws) {
  loose_.clear();
  child_.Build(receiver, donor, donated.first, donated.last, insert_at,
               keep_keys_, child, loose_);
  Reinsert(child, loose_, draws);
}
