// SPDX-License-Identifier: GPL-3.0-or-later
// The rungs of the loose items that hold items, listed in order with their
// sizes while they are few (see LooseItems). When the sizes are many (files'
// sizes are nearly all different), a bisection of every size takes many
// more steps than one of the few rungs that hold items, and the moves search
// far more often than the loose items change. Past a limit the list is
// dropped, as each change would move too much of it, and it is listed again
// once they are down to half the limit.
#ifndef QUARRIMEL_ENGINES_LISTED_RUNGS_H_
#define QUARRIMEL_ENGINES_LISTED_RUNGS_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engines/rung_set.h"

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

class ListedRungs {
 public:
  using Rung = std::uint32_t;

  // Lists up to `limit` rungs; starts listed and empty.
  explicit ListedRungs(std::size_t limit) : limit_(limit) {}

  // Whether the rungs that hold items are listed now.
  bool listed() const { return listed_; }
  std::size_t size() const { return rungs_.size(); }
  Rung operator[](std::size_t i) const { return rungs_[i]; }
  double size_at(std::size_t i) const { return sizes_[i]; }

  // `rung`, of size `size`, came to hold items, and `held` rungs do now:
  // it is listed, or the list dropped when `held` passes the limit.
  // Inline: most calls find the list dropped, when there are many sizes.
  void Held(Rung rung, double size, std::size_t held) {
    if (listed_) List(rung, size, held);
  }
  // `rung` came to hold none, and `held` rungs hold items now, those of
  // `set`, of sizes `sizes` by rung: it leaves the list, or all of them are
  // listed again once they are down to half the limit (not at once below
  // it, where a few changes back and forth would list and drop again).
  void Emptied(Rung rung, std::size_t held, const RungSet& set,
               const double* sizes) {
    if (listed_) {
      Unlist(rung);
    } else if (held <= limit_ / 2) {
      Relist(held, set, sizes);
    }
  }
  // Drops the list, before many rungs change at once.
  void Drop();
  // Lists the `held` rungs of `set` again, if they are within the limit.
  void Relist(std::size_t held, const RungSet& set, const double* sizes);
  // Listed, and empty.
  void Clear();

  // The first listed rung from position `from` on whose size `fits`, or
  // the list's size; as FirstFitting.
  template <typename Fits>
  std::size_t FirstFittingFrom(std::size_t from, Fits fits) const {
    return from +
           FirstFitting(sizes_.data() + from, sizes_.size() - from, fits);
  }

 private:
  void List(Rung rung, double size, std::size_t held);
  void Unlist(Rung rung);

  std::vector<Rung> rungs_;    // In order.
  std::vector<double> sizes_;  // Theirs.
  bool listed_ = true;
  std::size_t limit_;
};

#endif  // QUARRIMEL_ENGINES_LISTED_RUNGS_H_
