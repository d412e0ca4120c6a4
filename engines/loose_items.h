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
// When the sizes are many (files' sizes are nearly all different), a
// bisection of every size takes many more steps than one of the few rungs
// that hold items, and the moves search far more often than the list
// changes. So while the rungs that hold items are few, they are also listed
// in order, with their sizes, and the searches bisect that list; past a
// limit the list is dropped, as each change would move too much of it, and
// it is listed again once they are down to half the limit.
#ifndef QUARRIMEL_ENGINES_LOOSE_ITEMS_H_
#define QUARRIMEL_ENGINES_LOOSE_ITEMS_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engines/packing.h"
#include "engines/rung_set.h"
#include "engines/size_guide.h"
#include "input/item.h"

class LooseItems {
 public:
  // A rung, standing for its first loose item; kNone when there is none.
  using Rung = std::uint32_t;
  static constexpr Rung kNone = RungSet::kNone;

  // A list for the items of `all` (item ids must be distinct): only they may
  // be added later. `listed_limit` bounds how many rungs holding items are
  // listed; tests set it low, to cross it often.
  explicit LooseItems(const std::vector<Item*>& all,
                      std::size_t listed_limit = kListedLimit);

  // Sizes that no item, no two items and no three items of `all` (sizes
  // added in order, as the moves add them) are below; 0 when there are no
  // items. A move whose candidates all lie below them cannot trade,
  // whichever bin items it draws.
  double smallest() const { return smallest_; }
  double smallest_pair() const { return smallest_pair_; }
  double smallest_triple() const { return smallest_triple_; }

  bool empty() const { return size_ == 0; }
  std::size_t size() const { return size_; }
  // The size of the first item and of the second one.
  // REQUIRES: at least one item, for the second two.
  double FirstSize() const { return sizes_[first_]; }
  double SecondSize() const {
    if (second_ == kStale) second_ = SecondRung();
    return sizes_[second_];
  }

  // The rung of the first item. REQUIRES: at least one item.
  Rung FirstRung() const { return first_; }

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
    return FirstFit(
        0, out + room, [out](double f) { return f > out; },
        [out, room](double f) { return room >= f - out; });
  }
  // Two for one: f at least as large as `out`.
  Rung FirstAsLargeFitting(double out, double room) const {
    return FirstFit(
        0, out + room, [out](double f) { return !(f < out); },
        [out, room](double f) { return room >= f - out; });
  }
  // Three for two, beside the first loose item, which goes in too: the first
  // item after it that, together with it, is at least as large as `out`.
  // REQUIRES: at least one item.
  Rung PartnerOfFirstFitting(double out, double room) const {
    const double first = FirstSize();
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

  // The sizes of the items of `all` by id.
  ItemSizes sizes() const { return {rung_.data(), sizes_.data()}; }

  // The items in their order, and their ids into `ids`.
  std::vector<Item*> items() const;
  void Ids(std::vector<std::uint32_t>& ids) const;

 private:
  static constexpr std::uint32_t kEnd = 0xffffffffu;  // Ends a chain.
  static constexpr Rung kStale = kNone - 1;
  static constexpr std::size_t kListedLimit = 4096;
  Rung SecondRung() const;
  template <typename LargeEnough, typename Fits>
  Rung FitAmongListed(Rung from, LargeEnough large_enough, Fits fits) const;
  template <typename LargeEnough, typename Fits>
  Rung FitAmongAll(Rung from, double about, LargeEnough large_enough,
                   Fits fits) const;
  // Keeping the list of rungs that hold items as `rung` comes to hold some,
  // or to hold none.
  void List(Rung rung);
  void Unlist(Rung rung);
  void Relist();
  // Calls `visit` on each rung that holds items, in order; `visit` may
  // empty the rung it is given.
  template <typename Visit>
  void ForEachHeldRung(Visit visit) const;
  // Bookkeeping of an item added to `rung` and of one taken from it.
  void Added(Rung rung);
  void Taken(Rung rung);

  std::vector<double> sizes_;  // Per rung: its size; falling.
  // Where a size falls among them; made only when there are more sizes
  // than may be listed, as only the searches among all sizes use it.
  SizeGuide guide_;
  std::vector<std::uint32_t> rung_;  // Per item id: its rung.
  std::vector<Item*> item_;          // Per item id: the item.
  // Per rung: its first and last item id and its item count; per item id:
  // the id after it in its rung. Chains of ids, so no change allocates.
  std::vector<std::uint32_t> head_, tail_, count_, next_;
  RungSet nonempty_;      // The rungs that hold items.
  std::size_t held_ = 0;  // How many of them.
  // While `listed_`: the rungs that hold items in order, and their sizes.
  std::vector<Rung> listed_rungs_;
  std::vector<double> listed_sizes_;
  bool listed_ = true;
  std::size_t listed_limit_;
  Rung first_ = kNone;  // The first of them.
  // The rung of the second item, or kStale: the moves ask for it far more
  // often than the list changes.
  mutable Rung second_ = kStale;
  std::size_t size_ = 0;  // Loose items in all.
  double smallest_ = 0;
  double smallest_pair_ = 0;
  double smallest_triple_ = 0;
};

template <typename Visit>
void LooseItems::ForEachHeldRung(Visit visit) const {
  if (listed_) {
    for (Rung rung : listed_rungs_) visit(rung);
    return;
  }
  nonempty_.ForEachFrom(0, visit);
}

// The first of the `count` sizes at `sizes` for which `fits` holds, or
// `count`; `fits` must turn from false to true at most once along them. A
// bisection without branches: which way each step goes follows the sizes,
// which no branch predictor can guess, and a wrong guess costs more than a
// step. The two places the next step may read are asked for ahead.
template <typename Fits>
std::size_t FirstFitting(const double* sizes, std::size_t count, Fits fits) {
  if (count == 0) return 0;
  const double* base = sizes;
  while (count > 1) {
    const std::size_t half = count / 2;
    __builtin_prefetch(base + half / 2);
    __builtin_prefetch(base + half + half / 2);
    base = fits(base[half]) ? base : base + half;
    count -= half;
  }
  return static_cast<std::size_t>(base - sizes) + !fits(*base);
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
  return listed_ ? FitAmongListed(from, large_enough, fits)
                 : FitAmongAll(from, about, large_enough, fits);
}

template <typename LargeEnough, typename Fits>
LooseItems::Rung LooseItems::FitAmongListed(Rung from, LargeEnough large_enough,
                                            Fits fits) const {
  // `from` is the first listed rung or the second; the search starts after
  // it.
  const std::size_t after = from == first_ ? 1 : 2;
  const std::size_t at =
      after + FirstFitting(listed_sizes_.data() + after,
                           listed_sizes_.size() - after, fits);
  if (at == listed_sizes_.size() || !large_enough(listed_sizes_[at])) {
    return kNone;
  }
  return listed_rungs_[at];
}

template <typename LargeEnough, typename Fits>
LooseItems::Rung LooseItems::FitAmongAll(Rung from, double about,
                                         LargeEnough large_enough,
                                         Fits fits) const {
  // The guide's span around `about` holds the first size that fits when
  // the size before the span does not fit and the size at its end does;
  // else (`about` was far off) a bisection of every size finds it.
  const std::size_t count = sizes_.size();
  const SizeGuide::Span span = guide_.Around(about);
  Rung fits_from;
  if ((span.from == 0 || !fits(sizes_[span.from - 1])) &&
      (span.to == count || fits(sizes_[span.to]))) {
    fits_from =
        static_cast<Rung>(span.from + FirstFitting(sizes_.data() + span.from,
                                                   span.to - span.from, fits));
  } else {
    fits_from = from + 1 +
                FirstFitting(sizes_.data() + from + 1, count - from - 1, fits);
  }
  const Rung rung = nonempty_.FindFrom(fits_from);
  if (rung == kNone || !large_enough(sizes_[rung])) return kNone;
  return rung;
}

#endif  // QUARRIMEL_ENGINES_LOOSE_ITEMS_H_
