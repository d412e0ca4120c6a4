// SPDX-License-Identifier: GPL-3.0-or-later
// The local search of the genetic algorithm's repair: it trades items of a
// bin for loose items so that the bin gets fuller, or holds fewer items at
// the same fill. Every draw comes from the EngineDraws a call is given, in a
// fixed order, so a seed repeats a run exactly.
#ifndef QUARRIMEL_ENGINES_GA_LOCAL_SEARCH_H_
#define QUARRIMEL_ENGINES_GA_LOCAL_SEARCH_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engines/first_fit.h"
#include "engines/ga_certified_bins.h"
#include "engines/ga_random.h"
#include "engines/ga_settled_bins.h"
#include "engines/holed_bin.h"
#include "engines/loose_items.h"
#include "engines/packing.h"

// What a move came to on one bin.
enum class MoveOutcome {
  kTraded,
  kKept,  // Its draws found nothing to trade.
  // No draw could make it trade: it drew nothing, and Try() takes its draws.
  kCannotTrade,
};

// Runs `move` on `bin` as a visit does, under the rules of the moves' table
// (see MoveShape).
// Returns whether it traded.
template <typename Move>
bool Try(const MoveShape& shape, Move move, BinSlice bin, LooseItems& loose,
         EngineDraws& draws) {
  if (bin.count < shape.out || loose.size() < shape.loose) return false;
  const MoveOutcome outcome = move(bin, loose, draws);
  if (outcome == MoveOutcome::kCannotTrade) draws.Skip(shape.out);
  return outcome == MoveOutcome::kTraded;
}

// The three moves, defined here so that the pass over the bins runs them in
// place: nearly every call ends at a quick refusal. Each works on one bin and
// the loose items, trades only when the bin's room stays non-negative, and
// keeps the loose items in their order. Each draws the positions of the bin
// items it would trade away, and asks the loose items for the first item (or
// pair) that takes their place.

// One for one: a randomly chosen bin item for the first loose item that is
// strictly larger and fits in its place.
inline MoveOutcome ReplaceOne(BinSlice bin, LooseItems& loose,
                              EngineDraws& draws) {
  const double room = bin.room();
  // A strictly larger item never fits a full bin, and none may be loose.
  if (!(room > 0) || !(loose.FirstSize() > loose.smallest())) {
    return MoveOutcome::kCannotTrade;
  }
  const std::uint32_t j = bin.SlotOf(draws.RandomIndex(bin.count));
  const double x = bin.SizeIn(j);
  const LooseItems::Rung rung = loose.FirstLargerFitting(x, room);
  if (rung == LooseItems::kNone) return MoveOutcome::kKept;
  const std::uint32_t f = loose.Take(rung);
  loose.GiveBack(bin.ids[j]);
  bin.ReplaceIn(j, f);
  return MoveOutcome::kTraded;
}

// Two for one: two randomly chosen bin items for the first loose item at
// least as large as both together that fits.
inline MoveOutcome ReplaceTwoByOne(BinSlice bin, LooseItems& loose,
                                   EngineDraws& draws) {
  // No loose item is as large as any pair.
  if (loose.FirstSize() < loose.smallest_pair()) {
    return MoveOutcome::kCannotTrade;
  }
  const TwoPositions two = draws.PickTwo(bin.count);
  std::uint32_t slots[2] = {static_cast<std::uint32_t>(two.first),
                            static_cast<std::uint32_t>(two.second)};
  bin.SlotsOf(slots);
  const std::uint32_t a = slots[0], b = slots[1];
  const double room = bin.room();
  const double w = bin.SizeIn(a) + bin.SizeIn(b);
  if (room < 0) return MoveOutcome::kKept;
  const LooseItems::Rung rung = loose.FirstAsLargeFitting(w, room);
  if (rung == LooseItems::kNone) return MoveOutcome::kKept;
  const std::uint32_t f = loose.Take(rung);
  loose.GiveBack(bin.ids[a]);
  loose.GiveBack(bin.ids[b]);
  bin.RemoveIn(b);
  bin.RemoveIn(a);
  bin.Add(f);
  return MoveOutcome::kTraded;
}

// Three for two: three randomly chosen bin items for the largest loose item
// and the first other one that, together at least as large as the three,
// fit.
inline MoveOutcome ReplaceThreeByTwo(BinSlice bin, LooseItems& loose,
                                     EngineDraws& draws) {
  // Even the two largest loose items are smaller than any three items.
  if (loose.SecondSize() + loose.FirstSize() < loose.smallest_triple()) {
    return MoveOutcome::kCannotTrade;
  }
  const ThreePositions three = draws.PickThree(bin.count);
  std::uint32_t slots[3] = {static_cast<std::uint32_t>(three.first),
                            static_cast<std::uint32_t>(three.second),
                            static_cast<std::uint32_t>(three.third)};
  bin.SlotsOf(slots);
  const std::uint32_t a = slots[0], b = slots[1], c = slots[2];
  const double room = bin.room();
  const double w = bin.SizeIn(a) + bin.SizeIn(b) + bin.SizeIn(c);
  if (room < 0) return MoveOutcome::kKept;
  const LooseItems::Rung rung = loose.PartnerOfFirstFitting(w, room);
  if (rung == LooseItems::kNone) return MoveOutcome::kKept;
  const std::uint32_t largest = loose.Take(loose.FirstRung());
  const std::uint32_t f = loose.Take(rung);
  loose.GiveBack(bin.ids[a]);
  loose.GiveBack(bin.ids[b]);
  loose.GiveBack(bin.ids[c]);
  bin.RemoveIn(c);
  bin.RemoveIn(b);
  bin.RemoveIn(a);
  bin.Add(largest);
  bin.Add(f);
  return MoveOutcome::kTraded;
}

// What one pass of the local search met: the bins it found open, in order,
// each with the settled bins it passed over before it, and those after the
// last.
struct PassRecord {
  struct OpenBin {
    std::uint32_t bin;
    PassedOver before;
  };
  std::vector<OpenBin> open;
  PassedOver after;
};

// The local search of a repair. It passes over the bins of a packing trying
// the three moves on each until a whole pass changes nothing. Bins keep
// their count, their order and their start; a bin that gives up more items
// than it takes ends before the next one starts. Settled bins (see
// SettledBins) are passed over with their draws taken; a pass after the
// first looks only at the bins the one before found open, while the loose
// items reach no further: every other bin is as settled as it was.
//
// A repair runs StartRepair, Improve, then FitLoose when items are still
// loose or bins shrank, and EndRepair.
class LocalSearch {
 public:
  // With `keep_keys` the keys of a packing's bins are handed back at the
  // end of its repair, for the next one.
  explicit LocalSearch(bool keep_keys) : keep_keys_(keep_keys) {}

  // Starts the repair of `packing`, whose bins lie end to end and whose
  // item sizes by id are `sizes`: takes the keys in `kept` when they are
  // one per bin, else works them out.
  void StartRepair(const Packing& packing, ItemSizes sizes,
                   std::vector<BinKeys>& kept);
  void Improve(Packing& packing, LooseItems& loose, EngineDraws& draws);
  // Where each bin starts in the packing's ids during the repair.
  const std::vector<std::uint32_t>& starts() const { return starts_; }
  // The bins the last Improve left with fewer items, ascending, once each.
  const std::vector<std::uint32_t>& shrunk() const { return shrunk_; }
  // First fit of the `ids`, in order, into the packing under repair, by
  // `first_fit`, which lays the bins end to end again; then the keys of the
  // bins that took any are worked out again.
  void FitLoose(FirstFitter& first_fit, Packing& packing,
                const std::vector<std::uint32_t>& ids);
  // Hands the keys of the packing's bins to `kept`, when they are kept.
  void EndRepair(std::vector<BinKeys>& kept);
  // Into `kept`, the keys of every bin of `packing`, at rest, when keys
  // are kept; else `kept` is emptied.
  void KeyAll(const Packing& packing, ItemSizes sizes,
              std::vector<BinKeys>& kept);

 private:
  bool keep_keys_;
  ItemSizes sizes_{};        // Of the packing under repair.
  SettledBins settled_;      // The keys of the packing under repair.
  CertifiedBins certified_;  // Its bins no draw could trade on.
  std::vector<std::uint32_t> starts_, shrunk_;
  PassRecord last_pass_, pass_;      // The last pass's, and the one under way.
  std::vector<std::uint8_t> keyed_;  // Per bin: keyed since the first fit.
  HoledBins holed_;                  // Its long bins, during Improve.
};

#endif  // QUARRIMEL_ENGINES_GA_LOCAL_SEARCH_H_
