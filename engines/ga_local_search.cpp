// SPDX-License-Identifier: GPL-3.0-or-later
#include "engines/ga_local_search.h"

#include <algorithm>

namespace {

// The three moves on one bin, as a pass tries them. Returns whether any
// traded; `fewer` is set when the bin gave up more items than it took.
// `three` is the bin's key for three for two, as it stands before any move.
// Flattened: the moves are short and run in place.
[[gnu::flatten]] bool TryMoves(BinSlice bin, float three,
                               const LooseReach& reach, LooseItems& loose,
                               EngineDraws& draws, bool& fewer) {
  // A bin is often open to one for one only: then its key tells at once
  // that no drawn triple can be replaced, and the move's draws are taken
  // without loading the items they would pick.
  const auto three_for_two = [three, &reach](BinSlice b, LooseItems& l,
                                             EngineDraws& d) {
    return three > reach.largest_two ? MoveOutcome::kCannotTrade
                                     : ReplaceThreeByTwo(b, l, d);
  };
  // Called directly, not through a pointer, so that they are flattened
  // in too.
  const auto two_for_one = [](BinSlice b, LooseItems& l, EngineDraws& d) {
    return ReplaceTwoByOne(b, l, d);
  };
  const auto one_for_one = [](BinSlice b, LooseItems& l, EngineDraws& d) {
    return ReplaceOne(b, l, d);
  };
  // Each move reads the bin's item count anew: the one before may have
  // changed it.
  fewer = Try(kThreeForTwo, three_for_two, bin, loose, draws);
  fewer |= Try(kTwoForOne, two_for_one, bin, loose, draws);
  const bool one = Try(kOneForOne, one_for_one, bin, loose, draws);
  return fewer || one;
}

// One pass over the bins: what it works on, owes and meets.
struct Pass {
  Packing& packing;
  LooseItems& loose;
  EngineDraws& draws;
  ItemSizes sizes;
  const std::vector<std::uint32_t>& starts;
  SettledBins& settled;
  CertifiedBins& certified;
  PassRecord& record;  // Of this pass.
  std::vector<std::uint32_t>& shrunk;
  HoledBins& holed;
  LooseReach reach;
  PassedOver owed;  // The settled bins since the last open one.
  // The draws of the certified bins passed over since the last visit: they
  // are recorded as open, so they are not in `owed`, but taken as late.
  std::uint64_t passed_over = 0;
  bool changed = false;
  // Whether the loose items came to reach further: then a bin passed over
  // before may be open now.
  bool grew = false;

  // Takes the draws of the bins passed over since the last visit.
  void TakeOwedDraws() {
    draws.Skip(owed.DrawsWith(reach.count) + passed_over);
    passed_over = 0;
  }
};

// Passes over bin k, open by its keys but certified: it is recorded as open,
// as its certificate may not last until the next pass, and its draws are
// taken with those of the next visit.
void PassOver(Pass& pass, std::size_t k) {
  PassRecord::OpenBin& open = pass.record.open.emplace_back();
  open.bin = static_cast<std::uint32_t>(k);
  open.before = pass.owed;
  pass.owed.Add(pass.packing.counts[k]);
  pass.passed_over += pass.owed.DrawsWith(pass.reach.count);
  pass.owed = {};
}

// Bin k as HoledBins keeps it when it is long, else null.
HoledBin* KeptOf(Pass& pass, std::size_t k) {
  const std::uint32_t start = pass.starts[k];
  const std::size_t end =
      k + 1 < pass.starts.size() ? pass.starts[k + 1] : pass.packing.ids.size();
  const auto length = static_cast<std::uint32_t>(end - start);
  if (length < HoledBins::kHoledFrom) return nullptr;
  return pass.holed.Of(k, start, length);
}

// Takes the draws owed so far and tries the moves on open bin k, unless a
// look at every draw outcome certifies it first. A long bin that has traded
// often in this repair is changed with holes (see HoledBin).
void Visit(Pass& pass, std::size_t k) {
  Packing& packing = pass.packing;
  HoledBin* const kept = KeptOf(pass, k);
  const BinSlice bin{packing.ids.data() + pass.starts[k],
                     packing.counts[k],
                     packing.used[k],
                     packing.capacity,
                     pass.sizes,
                     pass.settled.Smallest(k),
                     kept != nullptr && kept->holed() ? kept : nullptr};
  CertifiedBins& certified = pass.certified;
  if (certified.enabled() && certified.Certify(k, bin, pass.loose)) {
    return PassOver(pass, k);
  }
  pass.TakeOwedDraws();
  // Written in place: a record built aside and copied would be read whole
  // right after its parts were stored.
  PassRecord::OpenBin& open = pass.record.open.emplace_back();
  open.bin = static_cast<std::uint32_t>(k);
  open.before = pass.owed;
  pass.owed = {};
  bool fewer = false;
  if (!TryMoves(bin, pass.settled.keys(k).three, pass.reach, pass.loose,
                pass.draws, fewer)) {
    return;
  }
  certified.Traded(pass.loose, pass.sizes);
  pass.changed = true;
  if (fewer) pass.shrunk.push_back(static_cast<std::uint32_t>(k));
  if (bin.holes != nullptr) {
    // Stale smallest sizes are read again from the whole bin, without
    // holes.
    if (bin.smallest->stale) bin.holes->CloseUp(bin.ids, bin.count);
  } else if (kept != nullptr) {
    kept->TradedFlat(bin.count);
  }
  pass.settled.Update(k, packing, pass.starts, pass.sizes);
  const float largest = pass.reach.largest;
  const float largest_two = pass.reach.largest_two;
  pass.reach = LooseReach(pass.loose);
  pass.grew |=
      pass.reach.largest > largest || pass.reach.largest_two > largest_two;
}

// Visits open bin k, or passes over it while it is certified that no move
// could trade on it.
void Meet(Pass& pass, std::size_t k) {
  if (pass.certified.Holds(k, pass.loose)) return PassOver(pass, k);
  Visit(pass, k);
}

// Visits every open bin from bin k on.
void ScanFrom(Pass& pass, std::size_t k) {
  const std::uint32_t* counts = pass.packing.counts.data();
  while (true) {
    k = pass.settled.NextOpen(k, pass.reach, counts, pass.owed);
    if (k == pass.packing.size()) return;
    Meet(pass, k++);
  }
}

// A revisit knows the bins it will visit: their data is asked for ahead,
// in three steps because each needs the one before in cache (a bin's start
// gives where its items are, its items give where their sizes are). The
// bins lie far apart in large packings, and a visit would otherwise wait on
// memory for each.
void LoadAhead(const Pass& pass, const PassRecord& last, std::size_t i) {
  constexpr std::size_t kAhead = 4;  // Bins between the steps.
  const std::vector<PassRecord::OpenBin>& open = last.open;
  const Packing& packing = pass.packing;
  const std::vector<std::uint32_t>& starts = pass.starts;
  if (i + 3 * kAhead < open.size()) {
    const std::uint32_t bin = open[i + 3 * kAhead].bin;
    pass.settled.LoadAhead(bin);
    __builtin_prefetch(&starts[bin]);
    __builtin_prefetch(&packing.counts[bin]);
    __builtin_prefetch(&packing.used[bin]);
  }
  if (i + 2 * kAhead < open.size()) {
    __builtin_prefetch(packing.ids.data() + starts[open[i + 2 * kAhead].bin]);
  }
  if (i + kAhead < open.size()) {
    const std::uint32_t bin = open[i + kAhead].bin;
    const std::uint32_t* ids = packing.ids.data() + starts[bin];
    const std::uint32_t count = std::min<std::uint32_t>(packing.counts[bin], 4);
    for (std::uint32_t j = 0; j < count; ++j) {
      if (ids[j] != HoledBin::kHole) pass.sizes.LoadAhead(ids[j]);
    }
  }
}

// Visits the bins the last pass found open that still are. The others are
// settled: their items are as they were, and the loose items reach no
// further than when that pass passed them over. Should they come to reach
// further, the rest of the pass looks at every bin.
void Revisit(Pass& pass, const PassRecord& last_pass) {
  const std::uint32_t* counts = pass.packing.counts.data();
  const std::vector<PassRecord::OpenBin>& last = last_pass.open;
  for (std::size_t i = 0; i < last.size(); ++i) {
    LoadAhead(pass, last_pass, i);
    pass.owed.Add(last[i].before);
    if (!pass.settled.IsOpen(last[i].bin, pass.reach)) {
      pass.owed.Add(counts[last[i].bin]);
      continue;
    }
    Meet(pass, last[i].bin);
    if (pass.grew) return ScanFrom(pass, last[i].bin + 1);
  }
  pass.owed.Add(last_pass.after);
}

}  // namespace

void LocalSearch::StartRepair(const Packing& packing, ItemSizes sizes,
                              std::vector<BinKeys>& kept) {
  sizes_ = sizes;
  StartsOf(packing, starts_);
  if (keep_keys_ && kept.size() == packing.size()) {
    settled_.Swap(kept);
    settled_.StartRepair();
  } else {
    settled_.Reset(packing, starts_, sizes_);
  }
}

void LocalSearch::EndRepair(std::vector<BinKeys>& kept) {
  if (keep_keys_) settled_.Swap(kept);
}

void LocalSearch::FitLoose(FirstFitter& first_fit, Packing& packing,
                           const std::vector<std::uint32_t>& ids) {
  first_fit.Place(packing, starts_, shrunk_, ids.data(), ids.size(), sizes_);
  if (!keep_keys_) return;
  const std::vector<std::uint32_t>& placed = first_fit.placed_bins();
  const double* placed_sizes = first_fit.placed_sizes();
  // First fit laid the bins out anew, and left the starts of these. Each
  // item placed is told to its bin's smallest sizes, as first fit read
  // them; then each bin that took any is keyed once. Items placed one
  // after another often go to one bin: its smallest sizes are kept in a
  // local while they do. In a bin of many items nearly every item placed
  // is larger than its three smallest and changes nothing: a test passes
  // over it, where the updates in a row would wait on each other.
  SmallestThree* kept = nullptr;
  SmallestThree smallest;
  std::uint32_t bin = 0;
  for (std::size_t i = 0; i < placed.size(); ++i) {
    if (kept == nullptr || placed[i] != bin) {
      if (kept != nullptr) *kept = smallest;
      bin = placed[i];
      kept = settled_.Smallest(bin);
      smallest = *kept;
    }
    const double size = placed_sizes[i];
    if (!(size >= smallest.third)) smallest.Added(size);
  }
  if (kept != nullptr) *kept = smallest;
  GrowTo(keyed_, packing.size());
  for (const std::uint32_t k : placed) {
    if (keyed_[k]) continue;
    keyed_[k] = true;
    settled_.Update(k, packing, starts_, sizes_);
  }
  for (const std::uint32_t k : placed) keyed_[k] = false;
}

void LocalSearch::KeyAll(const Packing& packing, ItemSizes sizes,
                         std::vector<BinKeys>& kept) {
  kept.clear();
  if (!keep_keys_) return;
  sizes_ = sizes;
  StartsOf(packing, starts_);
  settled_.Reset(packing, starts_, sizes_);
  settled_.Swap(kept);
}

void LocalSearch::Improve(Packing& packing, LooseItems& loose,
                          EngineDraws& draws) {
  shrunk_.clear();
  if (loose.empty()) return;
  loose.ForgetGiven();
  certified_.StartRepair(packing.capacity, loose);
  holed_.StartRepair(packing.ids.size());
  // Every change fills some bin further or, at the same fill, leaves it
  // fewer items, so the passes come to an end.
  bool changed = true;
  bool every_bin = true;  // The first pass has no last one to go by.
  while (changed) {
    pass_.open.clear();
    Pass pass{packing,    loose, draws,   sizes_, starts_,           settled_,
              certified_, pass_, shrunk_, holed_, LooseReach(loose), {}};
    if (every_bin) {
      ScanFrom(pass, 0);
    } else {
      Revisit(pass, last_pass_);
    }
    pass.TakeOwedDraws();
    pass_.after = pass.owed;
    std::swap(pass_, last_pass_);
    changed = pass.changed;
    every_bin = pass.grew;
  }
  holed_.CloseUpAll(packing.ids.data(), starts_, packing.counts.data());
  // A bin may shrink in more than one pass, and each pass starts again
  // from the first bin. Stable, as every sort of the engine is, though equal
  // bin numbers are the same number.
  std::stable_sort(shrunk_.begin(), shrunk_.end());
  shrunk_.erase(std::unique(shrunk_.begin(), shrunk_.end()), shrunk_.end());
}
