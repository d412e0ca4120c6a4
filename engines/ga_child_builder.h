// SPDX-License-Identifier: GPL-3.0-or-later
// The child of a crossover, before its repair.
#ifndef QUARRIMEL_ENGINES_GA_CHILD_BUILDER_H_
#define QUARRIMEL_ENGINES_GA_CHILD_BUILDER_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engines/ga_individual.h"
#include "engines/loose_items.h"
#include "engines/packing.h"

// The rule: a child is the receiving parent with a run of the donor's bins
// injected at one of its positions. Every receiving bin that shares an item
// with the injected bins is dropped, and its other items come loose, in bin
// order, for the repair to put back. The other receiving bins are kept as
// they are, in their order.
//
// How it is fast: the donated items are marked in a table with a byte per
// item, and one pass over the receiver reads a mark for each of its items.
// Bins of up to four items, the most common, are written to the child
// whether kept or dropped, with no branch on which: the next kept bin
// overwrites a dropped one. The child's storage is grown, never shrunk
// below what it held, so that a packing replaced in the population lends
// its storage to the next child and a child allocates little.
class ChildBuilder {
 public:
  // For packings of items whose ids are below `ids`.
  explicit ChildBuilder(std::size_t ids) : donated_(ids, 0) {}

  // Into `child`: the receiver's bins before `insert_at` that share nothing
  // with donor bins first..last, copies of those donor bins, then the
  // receiver's remaining such bins. The other items of every dropped
  // receiver bin are appended to `loose`. With `keep_keys`, the child
  // carries the keys of its bins when both parents carry theirs. The
  // child's fitness is left as it was.
  void Build(const Individual& receiver, const Individual& donor,
             std::size_t first, std::size_t last, std::size_t insert_at,
             bool keep_keys, Individual& child, LooseItems& loose);

 private:
  void MarkDonors(const Packing& donor, std::uint32_t start,
                  std::uint32_t count);
  // The child is written through two cursors, its ids' and its bins', into
  // storage grown to the receiver's size at the start and cut to size at the
  // end: a copied run costs its copies and a check of room.
  void StartChild(const Packing& receiver, Individual& child);
  void GrowBins(std::size_t bins, Individual& child) const;
  void FinishChild(Individual& child) const;
  // Copies the receiver's bins from..to - 1 that share nothing with the
  // donated bins into `child`; the others' undonated items become loose, in
  // their order. The bins' ids start at `start` of the receiver's.
  void KeepUnshared(const Individual& receiver, std::size_t from,
                    std::size_t to, std::uint32_t start, Individual& child,
                    LooseItems& loose);
  // Copies bins first..last - 1 of `from_packing`, whose ids lie from
  // `ids_from` to `ids_to`, to the end of `child`; their keys too when the
  // child carries keys.
  void CopyBins(const Individual& from, std::size_t first, std::size_t last,
                std::uint32_t ids_from, std::uint32_t ids_to,
                Individual& child);

  // Byte id is 1 when item id is one of the donated bins', else 0. The scan
  // of the receiver reads one for each of its items: a byte is read in one
  // step, where a bit would take three.
  std::vector<std::uint8_t> donated_;
  // The ids the scan for kept bins makes loose, in order: they join the
  // loose items after the scan.
  std::vector<std::uint32_t> loosened_;
  bool child_keys_ = false;  // Whether the child being built carries keys.
  std::size_t child_ids_ = 0, child_bins_ = 0;  // Its cursors.
};

#endif  // QUARRIMEL_ENGINES_GA_CHILD_BUILDER_H_
