// SPDX-License-Identifier: GPL-3.0-or-later
#include "engines/listed_rungs.h"

void ListedRungs::List(Rung rung, double size, std::size_t held) {
  // Past the limit the list is dropped rather than grown; Emptied lists it again only at half the
  // limit.
  if (held > limit_) return Drop();
  const auto at = std::lower_bound(rungs_.begin(), rungs_.end(), rung);
  // The size goes in at the rung's place, so both arrays stay aligned by position.
  sizes_.insert(sizes_.begin() + (at - rungs_.begin()), size);
  rungs_.insert(at, rung);
}

void ListedRungs::Unlist(Rung rung) {
  const auto at = std::lower_bound(rungs_.begin(), rungs_.end(), rung);
  sizes_.erase(sizes_.begin() + (at - rungs_.begin()));
  rungs_.erase(at);
}

void ListedRungs::Drop() {
  listed_ = false;
  rungs_.clear();
  sizes_.clear();
}

void ListedRungs::Relist(std::size_t held, const RungSet& set,
                         const double* sizes) {
  if (listed_ || held > limit_) return;
  // The set yields its rungs in ascending order, so appending keeps the list sorted.
  for (Rung rung = set.First(); rung != RungSet::kNone;
       rung = set.FindFrom(rung + 1)) {
    rungs_.push_back(rung);
    sizes_.push_back(sizes[rung]);
  }
  listed_ = true;
}

void ListedRungs::Clear() {
  rungs_.clear();
  sizes_.clear();
  listed_ = true;
}
