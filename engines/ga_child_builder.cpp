// SPDX-License-Identifier: GPL-3.0-or-later
#include "engines/ga_child_builder.h"

#include <algorithm>
#include <cassert>
#include <cstring>

void ChildBuilder::Build(const Individual& receiver, const Individual& donor,
                         std::size_t first, std::size_t last,
                         std::size_t insert_at, bool keep_keys,
                         Individual& child, LooseItems& loose) {
  const std::uint32_t donor_start = StartOf(donor.bins, first);
  const std::uint32_t donor_count = ItemsIn(donor.bins, first, last + 1);
  MarkDonors(donor.bins, donor_start, donor_count);
  child.bins.capacity = receiver.bins.capacity;
  // The child carries keys when both parents do: every bin is a copy.
  child_keys_ = keep_keys && receiver.carries_keys() && donor.carries_keys();
  StartChild(receiver.bins, child);
  const std::uint32_t split = StartOf(receiver.bins, insert_at);
  KeepUnshared(receiver, 0, insert_at, 0, child, loose);
  // The donated bins lie end to end, as the receiver's do.
  CopyBins(donor, first, last + 1, donor_start, donor_start + donor_count,
           child);
  KeepUnshared(receiver, insert_at, receiver.bins.size(), split, child, loose);
  FinishChild(child);
}

namespace {

template <typename T>
void CopyRun(const T* from, std::size_t count, T* to) {
  if (count > 0) std::memcpy(to, from, count * sizeof(T));
}

}  // namespace

void ChildBuilder::StartChild(const Packing& receiver, Individual& child) {
  // A child seldom outgrows its receiver; room for more would stay with the
  // packing after the child is cut to size, in every packing.
  GrowTo(child.bins.ids, receiver.ids.size());
  // Every array of bins at least as long as the fills: a copy checks those.
  GrowBins(std::max(receiver.size(), child.bins.used.size()), child);
  child_ids_ = 0;
  child_bins_ = 0;
}

void ChildBuilder::GrowBins(std::size_t bins, Individual& child) const {
  GrowTo(child.bins.used, bins);
  GrowTo(child.bins.counts, bins);
  if (child_keys_) GrowTo(child.keys, bins);
}

void ChildBuilder::FinishChild(Individual& child) const {
  child.bins.ids.resize(child_ids_);
  child.bins.used.resize(child_bins_);
  child.bins.counts.resize(child_bins_);
  if (child_keys_) {
    child.keys.resize(child_bins_);
  } else {
    child.keys.clear();
  }
}

namespace {

// The most items a bin may hold for the quick path of the scan, which reads
// and writes this many ids whatever the bin's count.
constexpr std::uint32_t kQuickItems = 4;
// Bits 0 to count - 1.
constexpr std::uint8_t kFirstBits[kQuickItems + 1] = {0, 1, 3, 7, 15};

// What the scan for kept bins writes: the child's arrays, with its cursors,
// and the ids that come loose.
struct ScanCursor {
  std::uint32_t* ids;
  double* used;
  std::uint32_t* counts;
  BinKeys* keys;  // Null when the child carries none.
  std::size_t kept_ids, kept_bins;
  std::uint32_t* loosened;
  std::size_t loose_ids = 0;

  ScanCursor(Individual& child, bool with_keys, std::size_t ids_at,
             std::size_t bins_at, std::uint32_t* loosened_ids)
      : kept_ids(ids_at), kept_bins(bins_at), loosened(loosened_ids) {
    Point(child, with_keys);
  }
  // Points at the child's arrays, after they grew.
  void Point(Individual& child, bool with_keys) {
    ids = child.bins.ids.data();
    used = child.bins.used.data();
    counts = child.bins.counts.data();
    keys = with_keys ? child.keys.data() : nullptr;
  }
};

// Writes the `count` ids at `ids` at the cursor and returns whether one of
// them is marked (`marked` has a byte per id); if so, the others come loose.
// All kQuickItems ids are read and written whatever the count, and written
// even when marked, as are those among the loose ones that are not: the scan
// branches on neither, as the bins come in no order of kept and dropped.
// REQUIRES: count <= kQuickItems; kQuickItems ids readable at `ids` and
// writable at the cursor.
[[gnu::always_inline]] inline bool WriteFew(const std::uint8_t* marked,
                                            const std::uint32_t* ids,
                                            std::uint32_t count,
                                            ScanCursor& at) {
  std::memcpy(at.ids + at.kept_ids, ids, kQuickItems * sizeof(*ids));
  const std::uint32_t marks = (marked[ids[0]] | marked[ids[1]] << 1 |
                               marked[ids[2]] << 2 | marked[ids[3]] << 3) &
                              kFirstBits[count];
  const std::uint32_t loose = marks != 0 ? ~marks & kFirstBits[count] : 0u;
  for (std::uint32_t j = 0; j < kQuickItems; ++j) {
    at.loosened[at.loose_ids] = ids[j];
    at.loose_ids += (loose >> j) & 1;
  }
  return marks != 0;
}

// The same for a bin of any count, written only when kept, into `to`, the
// child's ids, grown when they are short.
bool WriteMany(const std::uint8_t* marked, const std::uint32_t* ids,
               std::uint32_t count, ScanCursor& at,
               std::vector<std::uint32_t>& to) {
  // A long bin that shares an item nearly always shows one early: the
  // marks are read a block at a time, up to the first block with one.
  constexpr std::uint32_t kBlock = 16;
  std::uint32_t marks = 0;
  for (std::uint32_t j = 0; j < count && marks == 0;) {
    for (const std::uint32_t end = std::min(count, j + kBlock); j < end; ++j) {
      marks |= marked[ids[j]];
    }
  }
  if (marks != 0) {
    // Every id is written, and the cursor moves past the unmarked ones: which
    // are marked follows the donor's bins, and a branch on it would be
    // mispredicted about as often as not.
    for (std::uint32_t j = 0; j < count; ++j) {
      at.loosened[at.loose_ids] = ids[j];
      at.loose_ids += marked[ids[j]] == 0;
    }
    return true;
  }
  GrowTo(to, at.kept_ids + count);
  at.ids = to.data();
  CopyRun(ids, count, at.ids + at.kept_ids);
  return false;
}

// Writes bin `bin` of `receiver` at the cursor, and moves past it if kept.
[[gnu::always_inline]] inline void WriteBin(const Individual& receiver,
                                            std::size_t bin,
                                            std::uint32_t count, bool shared,
                                            ScanCursor& at) {
  at.used[at.kept_bins] = receiver.bins.used[bin];
  at.counts[at.kept_bins] = count;
  if (at.keys != nullptr) at.keys[at.kept_bins] = receiver.keys[bin];
  at.kept_bins += !shared;
  at.kept_ids += shared ? 0 : count;
}

// Where the scan is in the receiver: its next bin, and that bin's first id.
struct ScanPlace {
  std::size_t bin, id;
};

// Writes the bin at `place` at the cursor and moves past it; `room` tells
// that kQuickItems ids can be read there and written at the cursor.
[[gnu::always_inline]] inline void ScanBin(const Individual& receiver,
                                           const std::uint8_t* marked,
                                           bool room, ScanPlace& place,
                                           ScanCursor& at,
                                           std::vector<std::uint32_t>& to) {
  const std::uint32_t count = receiver.bins.counts[place.bin];
  const std::uint32_t* ids = receiver.bins.ids.data() + place.id;
  const bool shared = room && count <= kQuickItems
                          ? WriteFew(marked, ids, count, at)
                          : WriteMany(marked, ids, count, at, to);
  WriteBin(receiver, place.bin, count, shared, at);
  place.id += count;
  ++place.bin;
}

}  // namespace

void ChildBuilder::KeepUnshared(const Individual& receiver, std::size_t from,
                                std::size_t to, std::uint32_t start,
                                Individual& child, LooseItems& loose) {
  // Every bin is written to the child, and the cursors move past the kept
  // ones only: a dropped bin is overwritten by the next.
  const std::uint8_t* marked = donated_.data();
  const std::size_t all_ids = receiver.bins.ids.size();
  GrowTo(loosened_, all_ids + kQuickItems);
  ScanCursor at(child, child_keys_, child_ids_, child_bins_, loosened_.data());
  // The cursors move no faster than the scan: up to these bounds neither
  // can pass the end of the child's arrays, nor the scan that of the
  // receiver's ids, and no bin needs a check of room.
  const std::size_t quick_bins =
      std::min(to, from + child.bins.used.size() - at.kept_bins);
  const std::size_t id_room =
      std::min(all_ids, child.bins.ids.size() + start - at.kept_ids);
  ScanPlace place{from, start};
  while (place.bin < quick_bins && place.id + kQuickItems <= id_room) {
    ScanBin(receiver, marked, true, place, at, child.bins.ids);
  }
  while (place.bin < to) {
    if (at.kept_bins == child.bins.used.size()) {
      GrowBins(at.kept_bins + 1, child);
      at.Point(child, child_keys_);
    }
    const bool room = place.id + kQuickItems <= all_ids &&
                      at.kept_ids + kQuickItems <= child.bins.ids.size();
    ScanBin(receiver, marked, room, place, at, child.bins.ids);
  }
  child_ids_ = at.kept_ids;
  child_bins_ = at.kept_bins;
  loose.AppendAll(at.loosened, at.loose_ids);
}

void ChildBuilder::CopyBins(const Individual& from, std::size_t first,
                            std::size_t last, std::uint32_t ids_from,
                            std::uint32_t ids_to, Individual& child) {
  const std::size_t ids = ids_to - ids_from, bins = last - first;
  GrowTo(child.bins.ids, child_ids_ + ids);
  if (child_bins_ + bins > child.bins.used.size()) {
    GrowBins(child_bins_ + bins, child);
  }
  CopyRun(from.bins.ids.data() + ids_from, ids,
          child.bins.ids.data() + child_ids_);
  child_ids_ += ids;
  CopyRun(from.bins.used.data() + first, bins,
          child.bins.used.data() + child_bins_);
  CopyRun(from.bins.counts.data() + first, bins,
          child.bins.counts.data() + child_bins_);
  if (child_keys_) {
    CopyRun(from.keys.data() + first, bins, child.keys.data() + child_bins_);
  }
  child_bins_ += bins;
}

void ChildBuilder::MarkDonors(const Packing& donor, std::uint32_t start,
                              std::uint32_t count) {
  // Clearing every mark costs a byte an item, far less than the scan of
  // the receiver that reads them.
  std::fill(donated_.begin(), donated_.end(), 0);
  const std::uint32_t* ids = donor.ids.data() + start;
  // Through a local pointer: a store through the vector could change its
  // own data pointer, as far as the compiler knows, and be read back each
  // time. The table has a byte for every item the packings may hold.
  std::uint8_t* marked = donated_.data();
  for (std::uint32_t i = 0; i < count; ++i) {
    assert(ids[i] < donated_.size());
    marked[ids[i]] = 1;
  }
}
