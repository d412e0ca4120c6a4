// SPDX-License-Identifier: GPL-3.0-or-later
// The loose items of a repair: the items that belong to no bin of the packing
// being repaired. They are always in one order: largest first; among equal
// sizes, an item appended goes behind the others and an item given back goes
// ahead of them.
//
// The order lives in rungs: one per distinct size of all the items the list
// may ever hold, largest first, each holding its loose items as a chain in
// their order. An item given back joins its rung at the front, an item
// appended at the back, and the moves only ever take the front of a rung, so
// every change costs O(1) plus a search among the rungs, however many items
// are loose. The rung searches bisect the sizes, as a bisection of the whole
// list would, and land on the very item that a scan of the list from the
// front would take.
//
// While the rungs that hold items are few, they are also listed in order
// (ListedRungs), and the searches bisect that list.
//
// Where the sizes are many, the rungs that hold items are also marked in
// buckets of sizes (OccupiedSizes). The moves ask for an item within a
// narrow window of sizes, and nearly always none is loose there: a look at
// the window's buckets answers that at once, without a search. The rungs
// are then listed only while they are very few.
#ifndef QUARRIMEL_ENGINES_LOOSE_ITEMS_H_
#define QUARRIMEL_ENGINES_LOOSE_ITEMS_H_

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engines/item_sizes.h"
#include "engines/listed_rungs.h"
#include "engines/rung_set.h"
#include "engines/size_guide.h"
#include "input/item.h"

// Buckets of equal width over the sizes from 0 to the largest, each marked
// while a rung whose size falls in it holds items. A size maps to its bucket
// by a product rounded down, which never falls as the size rises, so an item
// whose size lies in a window lies in one of the buckets of the window's
// bounds and those between. The rungs fall in size, so those of one bucket
// are neighbours; with a few buckets a rung, most are alone in theirs.
//
// Marking costs a little at every change of the rungs, and pays only where
// windows are asked about more often than that: the moves search the loose
// items of bins of a few items often, but a repair of bins of hundreds
// gets thousands of loose items for a handful of searches. The marks are
// kept only while the windows asked about, over the last lists, are at
// least as many as the changes; whether they are is settled each time the
// list is cleared, when no bucket holds items.
class OccupiedSizes {
 public:
  // No buckets: every window may hold items.
  OccupiedSizes() = default;
  // Buckets for the rungs of sizes `sizes` (falling), about `per_rung` of
  // them for each rung.
  OccupiedSizes(const std::vector<double>& sizes, std::size_t per_rung);

  // Rung `rung` came to hold items.
  void Held(std::uint32_t rung) {
    ++changes_;
    if (marking_) Mark(bucket_of_[rung]);
  }
  // Rung `rung` came to hold none, and the rungs of `held` hold items: its
  // bucket's mark goes unless a neighbour in the bucket holds items.
  void Emptied(std::uint32_t rung, const RungSet& held) {
    ++changes_;
    if (marking_ && !NeighbourHeld(rung, held)) Unmark(bucket_of_[rung]);
  }
  // Every rung came to hold none: the marks go, and whether they are kept
  // from now on is settled.
  void Clear();
  // Whether an item may be loose with a size from `low` to `high`; false
  // only when none is. Widely apart bounds, or a NaN, are answered true.
  // Inline: the moves ask this for nearly every search.
  bool MayHold(double low, double high) const {
    ++asked_;
    if (!marking_) return true;
    // Bounds the wrong way round leave no room for an item; a NaN no
    // answer.
    if (!(low <= high)) return !(low > high);
    const std::size_t first = Bucket(low), last = Bucket(high);
    if ((first >> 6) != (last >> 6)) return LookAcross(first, last);
    const std::uint64_t from = ~std::uint64_t{0} << (first & 63);
    const std::uint64_t to = ~std::uint64_t{0} >> (63 - (last & 63));
    return (marked_[first >> 6] & from & to) != 0;
  }

 private:
  // The bucket of `size`, which is not NaN: clamped to the buckets, so
  // sizes below 0 fall in the first and sizes above the largest in the last.
  std::size_t Bucket(double size) const {
    return static_cast<std::size_t>(
        std::max(0.0, std::min(size * per_size_, last_bucket_)));
  }
  // MayHold() for buckets `first` to `last` in different words.
  bool LookAcross(std::size_t first, std::size_t last) const;
  // Whether another rung of `rung`'s bucket is in `held`.
  bool NeighbourHeld(std::uint32_t rung, const RungSet& held) const {
    const std::uint32_t bucket = bucket_of_[rung];
    for (std::uint32_t r = rung; r-- > 0 && bucket_of_[r] == bucket;) {
      if (held.Contains(r)) return true;
    }
    for (std::uint32_t r = rung + 1;
         r < bucket_of_.size() && bucket_of_[r] == bucket; ++r) {
      if (held.Contains(r)) return true;
    }
    return false;
  }
  void Mark(std::uint32_t bucket) {
    marked_[bucket >> 6] |= std::uint64_t{1} << (bucket & 63);
  }
  void Unmark(std::uint32_t bucket) {
    marked_[bucket >> 6] &= ~(std::uint64_t{1} << (bucket & 63));
  }

  double per_size_ = 0;                   // Buckets per unit of size.
  double last_bucket_ = 0;                // The last bucket's number.
  std::vector<std::uint32_t> bucket_of_;  // Per rung.
  std::vector<std::uint64_t> marked_;     // A bit per bucket: any held.
  bool marking_ = false;                  // Whether the marks are kept now.
  // Windows asked about and rungs changed, since the list was last cleared
  // and, fading, before.
  mutable std::uint64_t asked_ = 0;
  std::uint64_t changes_ = 0;
  double asked_lately_ = 0, changes_lately_ = 0;
};

class LooseItems {
 public:
  // A rung, standing for its first loose item; kNone when there is none.
  using Rung = std::uint32_t;
  static constexpr Rung kNone = RungSet::kNone;

  // A list for the items of `table`: only they may be added later.
  // `listed_limit` bounds how many rungs holding items are listed; tests
  // set it low, to cross it often.
  explicit LooseItems(std::shared_ptr<const ItemSizeTable> table,
                      std::size_t listed_limit = kListedLimit);
  // A list for the items of `all` (item ids must be distinct), with a
  // table of their own.
  explicit LooseItems(const std::vector<Item*>& all,
                      std::size_t listed_limit = kListedLimit)
      : LooseItems(std::make_shared<const ItemSizeTable>(all), listed_limit) {}

  // Sizes that no item, no two items and no three items of the table are
  // below (see ItemSizeTable). A move whose candidates all lie below them
  // cannot trade, whichever bin items it draws.
  double smallest() const { return smallest_; }
  double smallest_pair() const { return smallest_pair_; }
  double smallest_triple() const { return smallest_triple_; }
  // The size no item of the table is above; 0 when there are no items.
  double largest() const { return rungs_ == 0 ? 0 : sizes_[0]; }

  bool empty() const { return size_ == 0; }
  std::size_t size() const { return size_; }
  // The size of the first item and of the second one.
  // REQUIRES: at least one item, for the second two.
  double FirstSize() const { return sizes_[first_]; }
  double SecondSize() const {
    if (second_ == kStale) second_ = SecondRung();
    return sizes_[second_];
  }

  // The rung of the first item, and its id. REQUIRES: at least one item.
  Rung FirstRung() const { return first_; }
  std::uint32_t FirstId() const { return head_[first_]; }

  // The ids given back since the last ForgetGiven(), in order: whoever
  // keeps conclusions about the loose items learns from them what came.
  const std::vector<std::uint32_t>& given() const { return given_; }
  void ForgetGiven() { given_.clear(); }

  // Items are named by id. REQUIRES: the id of an item of `all`, not loose.
  // Adds `id` behind the loose items of its size.
  void Append(std::uint32_t id);
  // Appends the `count` ids at `ids`, in order. A bin's worth of items at
  // once: the rungs that hold items are listed again once at the end, not
  // moved along for each.
  void AppendAll(const std::uint32_t* ids, std::size_t count);
  // Adds `id` ahead of the loose items of its size.
  void GiveBack(std::uint32_t id);
  // Removes the first item of `rung` and returns its id. REQUIRES: one is
  // there.
  std::uint32_t Take(Rung rung);
  void clear();

  // The moves' questions. Each asks for the first loose item whose size f
  // takes the place of bin items of total size `out` in a bin with `room`
  // left, so that the bin gets fuller or holds fewer items at the same fill:
  // kNone when none does.
  // One for one: f larger than `out`.
  Rung FirstLargerFitting(double out, double room) const {
    if (!MayHoldWithin(out, out + room, std::fabs(out) + std::fabs(room))) {
      return kNone;
    }
    return FirstFit(
        0, out + room, [out](double f) { return f > out; },
        [out, room](double f) { return room >= f - out; });
  }
  // Two for one: f at least as large as `out`.
  Rung FirstAsLargeFitting(double out, double room) const {
    if (!MayHoldWithin(out, out + room, std::fabs(out) + std::fabs(room))) {
      return kNone;
    }
    return FirstFit(
        0, out + room, [out](double f) { return !(f < out); },
        [out, room](double f) { return room >= f - out; });
  }
  // Three for two, beside the first loose item, which goes in too: the first
  // item after it that, together with it, is at least as large as `out`.
  // REQUIRES: at least one item.
  Rung PartnerOfFirstFitting(double out, double room) const {
    const double first = FirstSize();
    const double low = out - first;
    if (!MayHoldWithin(low, low + room,
                       std::fabs(out) + std::fabs(first) + std::fabs(room))) {
      return kNone;
    }
    return FirstFit(
        1, out + room - first,
        [out, first](double f) { return !(f + first < out); },
        [out, first, room](double f) { return room >= f + first - out; });
  }

  // The search behind the questions, open to tests: the first loose item,
  // passing over the `skip` first ones (0 or 1), whose size f is
  // `large_enough` and `fits`; kNone when none is. Along the list
  // `large_enough(f)` must turn from true to false at most once and
  // `fits(f)` from false to true at most once, as tests of f against fixed
  // sizes do on sizes that only fall; a test that cannot decide (a NaN
  // compared) counts as false for both. `about` is a size near which `fits`
  // turns, to start the search there: any value finds the same item.
  template <typename LargeEnough, typename Fits>
  Rung FirstFit(std::size_t skip, double about, LargeEnough large_enough,
                Fits fits) const;

  // The sizes of the items of the table by id.
  ItemSizes sizes() const { return table_->sizes(); }

  // The items in their order, and their ids into `ids`.
  std::vector<Item*> items() const;
  void Ids(std::vector<std::uint32_t>& ids) const;

 private:
  static constexpr std::uint32_t kEnd = 0xffffffffu;  // Ends a chain.
  static constexpr Rung kStale = kNone - 1;
  static constexpr std::size_t kListedLimit = 4096;
  // Sizes are marked in buckets only when there are more rungs than this:
  // among fewer, the searches are as quick as a look at the buckets. A
  // thousand distinct sizes already run faster with them.
  static constexpr std::size_t kBucketedFrom = 256;
  // The listed rungs' limit then: the buckets answer most searches, and
  // listing thousands of rungs would move thousands of entries a change.
  static constexpr std::size_t kListedWithBuckets = 256;
  // From this many items on, Ids() walks the rungs' chains side by side:
  // the chains of a shorter list stay in cache, and one walk at a time
  // costs less.
  static constexpr std::size_t kWalksFrom = 4096;
  // Whether an item may be loose with a size from `low` to `high`, which
  // were worked out from sizes of at most `magnitude` in all. The moves'
  // tests round: the window is widened by far more than they could.
  bool MayHoldWithin(double low, double high, double magnitude) const {
    const double margin = 1e-9 * magnitude;
    return occupied_.MayHold(low - margin, high + margin);
  }
  Rung SecondRung() const;
  // Append() of `id`, whose rung is `rung`.
  void AppendTo(Rung rung, std::uint32_t id);
  // A rung's chain of items from `id`, the item at place `at` of a list
  // being laid out, with `left` items from it on.
  struct Chain {
    std::uint32_t id, at, left;
  };
  // Lays out the chains of `chains_` into `ids`, their first items already
  // there.
  void WalkChains(std::uint32_t* ids) const;
  template <typename LargeEnough, typename Fits>
  Rung FitAmongListed(Rung from, LargeEnough large_enough, Fits fits) const;
  template <typename LargeEnough, typename Fits>
  Rung FitAmongAll(Rung from, double about, LargeEnough large_enough,
                   Fits fits) const;
  // Calls `visit` on each rung that holds items, in order; `visit` may
  // empty the rung it is given.
  template <typename Visit>
  void ForEachHeldRung(Visit visit) const;
  // Bookkeeping of an item added to `rung` and of one taken from it.
  void Added(Rung rung);
  void Taken(Rung rung);

  // The rungs are the ranks of the table's sizes. Its arrays are read
  // through plain pointers, as the searches read them often.
  std::shared_ptr<const ItemSizeTable> table_;
  const double* sizes_;        // Per rung: its size; falling.
  std::uint32_t rungs_;        // How many.
  const std::uint32_t* rung_;  // Per item id: its rung.
  // The table's smallest sizes, at hand for the moves' first test.
  double smallest_, smallest_pair_, smallest_triple_;
  // Where a size falls among them; made only when there are more sizes
  // than may be listed, as only the searches among all sizes use it.
  SizeGuide guide_;
  // Per rung: its first and last item id and its item count; per item id:
  // the id after it in its rung. Chains of ids, so no change allocates.
  std::vector<std::uint32_t> head_, tail_, count_, next_;
  RungSet nonempty_;        // The rungs that hold items.
  std::size_t held_ = 0;    // How many of them.
  ListedRungs listed_;      // And in order, while they are few.
  OccupiedSizes occupied_;  // And by buckets of sizes, when they are many.
  Rung first_ = kNone;      // The first of them.
  // The rung of the second item, or kStale: the moves ask for it far more
  // often than the list changes.
  mutable Rung second_ = kStale;
  std::size_t size_ = 0;               // Loose items in all.
  std::vector<std::uint32_t> given_;   // Since the last ForgetGiven().
  mutable std::vector<Chain> chains_;  // Ids()'s, kept for their memory.
};

template <typename Visit>
void LooseItems::ForEachHeldRung(Visit visit) const {
  if (listed_.listed()) {
    for (std::size_t i = 0; i < listed_.size(); ++i) visit(listed_[i]);
    return;
  }
  nonempty_.ForEachFrom(0, visit);
}

template <typename LargeEnough, typename Fits>
LooseItems::Rung LooseItems::FirstFit(std::size_t skip, double about,
                                      LargeEnough large_enough,
                                      Fits fits) const {
  if (size_ <= skip) return kNone;
  // The rung of the first candidate; the rungs before it are empty but for
  // the skipped item.
  const Rung from = skip == 0 ? first_ : (SecondSize(), second_);
  if (!large_enough(sizes_[from])) return kNone;
  // The rung of the first candidate holds it, even when that is the rung of
  // the skipped item; most often it fits.
  if (fits(sizes_[from])) return from;
  // Else the candidates go on at the first rung after it that holds items
  // and whose size fits. Sizes only fall along the rungs, so that rung is
  // large enough exactly when any is: one bisection finds it.
  return listed_.listed() ? FitAmongListed(from, large_enough, fits)
                          : FitAmongAll(from, about, large_enough, fits);
}

template <typename LargeEnough, typename Fits>
LooseItems::Rung LooseItems::FitAmongListed(Rung from, LargeEnough large_enough,
                                            Fits fits) const {
  // `from` is the first listed rung or the second; the search starts after
  // it.
  const std::size_t at = listed_.FirstFittingFrom(from == first_ ? 1 : 2, fits);
  if (at == listed_.size() || !large_enough(listed_.size_at(at))) {
    return kNone;
  }
  return listed_[at];
}

template <typename LargeEnough, typename Fits>
LooseItems::Rung LooseItems::FitAmongAll(Rung from, double about,
                                         LargeEnough large_enough,
                                         Fits fits) const {
  // The guide's span around `about` holds the first size that fits when
  // the size before the span does not fit and the size at its end does;
  // else (`about` was far off) a bisection of every size finds it.
  const std::size_t count = rungs_;
  const SizeGuide::Span span = guide_.Around(about);
  Rung fits_from;
  if ((span.from == 0 || !fits(sizes_[span.from - 1])) &&
      (span.to == count || fits(sizes_[span.to]))) {
    fits_from =
        static_cast<Rung>(span.from + FirstFitting(sizes_ + span.from,
                                                   span.to - span.from, fits));
  } else {
    fits_from =
        from + 1 + FirstFitting(sizes_ + from + 1, count - from - 1, fits);
  }
  const Rung rung = nonempty_.FindFrom(fits_from);
  if (rung == kNone || !large_enough(sizes_[rung])) return kNone;
  return rung;
}

#endif  // QUARRIMEL_ENGINES_LOOSE_ITEMS_H_
