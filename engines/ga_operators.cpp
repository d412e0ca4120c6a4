// SPDX-License-Identifier: GPL-3.0-or-later
#include "engines/ga_operators.h"

#include <algorithm>
#include <cassert>
#include <utility>

namespace {

// One more than the largest id of `items`: the tables by id need that many
// entries.
std::size_t IdsBelow(const std::vector<Item*>& items) {
  // Scans every item for the largest id, so ids need not be dense or sorted: ids 0, 4 and 2 give 5
  // entries; no items give 0.
  std::size_t ids = 0;
  for (const Item* item : items) ids = std::max(ids, item->id + 1);
  return ids;
}

}  // namespace

// The child builder's tables are sized by IdsBelow so that any item id indexes them directly.
GaOperators::GaOperators(const std::vector<Item*>& items, bool keep_keys)
    : keep_keys_(keep_keys),
      loose_(items),
      child_(IdsBelow(items)),
      search_(keep_keys) {}

void GaOperators::Crossover(const Individual& p1, const Individual& p2,
                            Individual& c1, Individual& c2,
                            EngineDraws& draws) {
  assert(p1.bins.size() >= 2 && p2.bins.size() >= 2);
  // The section of p1 is drawn before that of p2, two draws each; this order is part of the seeded
  // sequence.
  const Section s1 = DrawSection(p1.bins.size(), draws);
  const Section s2 = DrawSection(p2.bins.size(), draws);
  // The first child is p1 receiving p2's section at the first position of p1's own section; the
  // second child mirrors it.
  BuildChild(p1, p2, s2, s1.first, first_child_, draws);
  BuildChild(p2, p1, s1, s2.first, second_child_, draws);
  // Only now are the children written, so neither read a replaced parent;
  // the swapped-out packings keep their storage for the next children.
  std::swap(c1.bins, first_child_.bins);
  std::swap(c1.keys, first_child_.keys);
  std::swap(c2.bins, second_child_.bins);
  std::swap(c2.keys, second_child_.keys);
}

void GaOperators::Mutate(Individual& individual, EngineDraws& draws) {
  Packing& bins = individual.bins;
  // One draw picks the bin; RandomIndex needs at least one bin.
  const std::size_t k = draws.RandomIndex(bins.size());
  // The start is taken before any erase, since item ids are stored end to end and the offset
  // shifts once they go.
  const std::uint32_t start = StartOf(bins, k);
  const std::uint32_t count = bins.counts[k];
  if (individual.carries_keys()) {
    // The key of bin k goes too, so keys stay aligned with bins by index.
    individual.keys.erase(individual.keys.begin() + k);
  }
  loose_.clear();
  // The ids are copied into loose_ before the erase below removes them from the packing.
  loose_.AppendAll(bins.ids.data() + start, count);
  bins.ids.erase(bins.ids.begin() + start, bins.ids.begin() + start + count);
  bins.used.erase(bins.used.begin() + k);
  bins.counts.erase(bins.counts.begin() + k);
  Reinsert(individual, loose_, draws);
}

void GaOperators::Reinsert(Individual& individual, LooseItems& loose,
                           EngineDraws& draws) {
  // With nothing loose, the repair makes no draws and leaves the keys untouched.
  if (loose.empty()) return;
  Packing& bins = individual.bins;
  search_.StartRepair(bins, sizes(), individual.keys);
  {
    // Benchmark builds time the moves apart from the rest of the repair.
    [[maybe_unused]] const CountedSpan moves{};
    search_.Improve(bins, loose, draws);
  }
  // First fit also runs when the search reports shrunk bins, even with no loose items left.
  if (!loose.empty() || !search_.shrunk().empty()) {
    loose.Ids(loose_ids_);
    loose.clear();
    search_.FitLoose(first_fit_, bins, loose_ids_);
  }
  search_.EndRepair(individual.keys);
}

void GaOperators::FirstFit(Individual& individual,
                           const std::vector<std::uint32_t>& ids) {
  std::vector<std::uint32_t> starts;
  StartsOf(individual.bins, starts);
  first_fit_.Place(individual.bins, starts, {}, ids.data(), ids.size(),
                   sizes());
  search_.KeyAll(individual.bins, sizes(), individual.keys);
}

GaOperators::Section GaOperators::DrawSection(std::size_t bin_count,
                                              EngineDraws& draws) {
  // PickTwo returns two distinct positions in increasing order, so first < last; with 5 bins it
  // may give {1, 3}.
  const TwoPositions two = draws.PickTwo(bin_count);
  return {two.first, two.second};
}

void GaOperators::BuildChild(const Individual& receiver,
                             const Individual& donor, Section donated,
                             std::size_t insert_at, Individual& child,
                             EngineDraws& draws) {
  // Cleared first because Build adds the items of dropped receiving bins to it.
  loose_.clear();
  child_.Build(receiver, donor, donated.first, donated.last, insert_at,
               keep_keys_, child, loose_);
  Reinsert(child, loose_, draws);
}
