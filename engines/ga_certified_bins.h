// SPDX-License-Identifier: GPL-3.0-or-later
// Bins of two or three items that no move of the local search can trade on,
// whatever it draws, for as long as the loose items gain nothing in their
// windows. Such a bin has few draw outcomes (three single items, three
// pairs, one triple), so one look at all of them tells that every move would
// come back empty; the passes after it take the bin's draws without doing
// their work, as for a settled bin. Where the keys of SettledBins bound a
// bin by its smallest items only, here every item counts, so the many bins
// the keys leave open, and the moves then find nothing for, are passed over.
//
// A certificate stays true while the bin keeps its items (only a visit
// changes them, and a certified bin is not visited) and no loose item comes
// that a move could take: loose items taken away only remove candidates.
// Each certificate's windows (the sizes a move could take for each outcome)
// are filed in buckets of sizes, and an item given back to the loose items
// drops the certificates whose windows hold its size. Three for two also
// counts the first loose item beside the partner it looks for: its windows
// are of sums, the partner's size and the first item's; when the first item
// is another one, that move is looked at again.
//
// Making a certificate costs a few visits. Where the loose items keep
// falling into the windows, certificates are dropped about as fast as they
// are made, and a repair would lose by them: they are made only while the
// bins passed over thanks to them are at least twice as many.
#ifndef QUARRIMEL_ENGINES_GA_CERTIFIED_BINS_H_
#define QUARRIMEL_ENGINES_GA_CERTIFIED_BINS_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engines/loose_items.h"
#include "engines/packing.h"

class CertifiedBins {
 public:
  // Forgets every certificate: a repair starts, with other loose items,
  // those of `loose`. Bins hold at most `capacity` each.
  void StartRepair(double capacity, const LooseItems& loose);
  // Whether bin `bin` holds a certificate that is still true against
  // `loose`. A certificate whose three for two counted another first loose
  // item is looked at again, and dropped when that move could now trade.
  // Inline: a pass asks this of most bins it revisits.
  bool Holds(std::size_t bin, const LooseItems& loose) {
    if (!enabled_ || bin >= standing_.size()) return false;
    const Standing& standing = standing_[bin];
    if (standing.epoch <= repair_start_) return false;
    const bool held = standing.first == first_changes_ ||
                      standing.first == kAlways ||
                      HoldsWithNewFirst(bin, loose);
    passed_ += held;
    return held;
  }
  // Certifies `slice`, bin `bin`, when no move could trade on it, whatever
  // it draws: returns whether it did. Only bins of two or three items are
  // certified, and only those whose windows are narrow.
  bool Certify(std::size_t bin, const BinSlice& slice, const LooseItems& loose);
  // After a trade: drops the certificates that the items given back to
  // `loose` (its log of them, which is then forgotten) could make wrong.
  void Traded(LooseItems& loose, ItemSizes sizes) {
    if (enabled_) {
      DropOpened(loose, sizes);
    } else {
      loose.ForgetGiven();
    }
  }
  // Whether certificates are made in this repair.
  bool enabled() const { return enabled_; }

 private:
  // Whether a bin's certificate holds, apart from what it says: a pass
  // reads this of most bins it revisits, so it is kept small.
  struct Standing {
    std::uint64_t epoch = 0;  // When made; none at or before repair_start_.
    // Which first loose item three for two was found unable to trade with,
    // as a count of first_changes_; kAlways for a bin of two items.
    std::uint64_t first = 0;
  };
  static constexpr std::uint64_t kAlways = ~std::uint64_t{0};
  struct Certificate {
    std::uint32_t count = 0;
    double sizes[3] = {};
    double room = 0;
  };
  // An entry of a bucket: a certificate with a window there. The entries of
  // one bucket are chained, newest first, so that filing one is a store at
  // the end of one array.
  struct Filed {
    std::uint32_t bin;
    // The low half of the certificate's epoch: a match with a later
    // certificate of the bin only costs a needless look at it.
    std::uint32_t epoch;
    std::uint32_t next;  // The bucket's entry filed before, or kNoEntry.
  };
  static constexpr std::uint32_t kNoEntry = ~std::uint32_t{0};

  bool Valid(const Standing& standing) const {
    return standing.epoch > repair_start_;
  }
  // Holds() when the first loose item changed since the bin's three for two
  // was looked at.
  bool HoldsWithNewFirst(std::size_t bin, const LooseItems& loose);
  // Whether a loose item of size `f` could make one for one or two for one
  // trade on the bin; or three for two beside a first loose item of size
  // `first`.
  static bool OpensOneOrTwo(const Certificate& certificate, double f);
  static bool OpensThree(const Certificate& certificate, double f,
                         double first);
  // Whether three for two could trade now.
  static bool ThreeCanTrade(const Certificate& certificate,
                            const LooseItems& loose);
  // Files the windows of bin `bin`'s certificate; false when one is too wide.
  bool FileWindows(std::uint32_t bin);
  // Files a window from `low` to `high` (bounds rounded outwards) among the
  // sizes of one item (`offset` 0) or among the sums of two (buckets_).
  bool File(std::uint32_t bin, double low, double high, std::size_t offset);
  void Drop(std::size_t bucket, double f, double first, bool three);
  void DropOpened(LooseItems& loose, ItemSizes sizes);
  std::size_t Bucket(double size) const;

  std::vector<Standing> standing_;         // Per bin.
  std::vector<Certificate> certificates_;  // Per bin.
  // Per bucket of sizes, then per bucket of sums: its newest entry.
  std::vector<std::uint32_t> newest_;
  std::vector<Filed> filed_;           // Every entry of this repair.
  std::vector<std::uint32_t> filled_;  // Buckets holding entries.
  std::size_t buckets_ = 0;            // Of each kind.
  double per_size_ = 0;                // Buckets per unit of size.
  double largest_ = 0;                 // No item is larger.
  double highest_ = 0;  // No window filed this repair reaches higher.
  bool enabled_ = false;
  // Certificates made and bins passed over thanks to them, in this repair
  // and, fading, in the last ones that made any.
  std::uint64_t made_ = 0, passed_ = 0;
  double made_lately_ = 0, passed_lately_ = 0;
  std::uint64_t epoch_ = 0;
  std::uint64_t repair_start_ = 0;
  std::uint64_t repairs_ = 0;  // Counts the repairs.
  // Counts the changes of the first loose item; the id of the current one.
  std::uint64_t first_changes_ = 0;
  std::uint32_t first_id_ = 0;
};

#endif  // QUARRIMEL_ENGINES_GA_CERTIFIED_BINS_H_
