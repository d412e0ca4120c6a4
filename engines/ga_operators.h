// SPDX-License-Identifier: GPL-3.0-or-later
// The genetic algorithm's variation operators: bin-injection crossover and
// bin-dissolving mutation, and the repair that puts the items they displace
// (the loose items) back into bins. All draws come from the engine's
// EngineDraws, in a fixed order, so a seed repeats a run exactly.
#ifndef QUARRIMEL_ENGINES_GA_OPERATORS_H_
#define QUARRIMEL_ENGINES_GA_OPERATORS_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engines/first_fit.h"
#include "engines/ga_child_builder.h"
#include "engines/ga_individual.h"
#include "engines/ga_local_search.h"
#include "engines/ga_random.h"
#include "engines/loose_items.h"
#include "engines/packing.h"
#include "input/item.h"

// Crossover and mutation, with the working storage they reuse from call to
// call so that building a child allocates little.
class GaOperators {
 public:
  // `items` are all the items the packings may hold; their ids must be
  // distinct (and are best small: tables are indexed by them). Every draw
  // of an operator comes from the generator the call is given. With
  // `keep_keys`, every individual the operators build or repair carries the
  // keys of its bins (see SettledBins), so that a repair works out only
  // those of the bins that changed; without, each repair works out all of
  // them, and individuals take 8 bytes a bin less.
  explicit GaOperators(const std::vector<Item*>& items, bool keep_keys = true);

  // Builds two children from parents p1 and p2 and puts them into c1 and c2
  // (their fitness is left as it was). Each child is the receiving parent
  // with a random run of the other parent's bins injected at the start of
  // its own random run; receiving bins that share an item with the injected
  // ones are dropped and their other items reinserted. Both children are
  // built from the parents as they were before the call, so c1 or c2 may be
  // the same individual as a parent (or as each other: c2 is written last).
  // REQUIRES: both parents hold at least two bins.
  void Crossover(const Individual& p1, const Individual& p2, Individual& c1,
                 Individual& c2, EngineDraws& draws);
  // Dissolves one random bin of `individual` and reinserts its items.
  void Mutate(Individual& individual, EngineDraws& draws);
  // The repair: the local search, then first fit of what is still loose,
  // in its order. Leaves `loose` empty and the bins end to end. An
  // individual that carries keys must carry those of its bins as they are.
  void Reinsert(Individual& individual, LooseItems& loose, EngineDraws& draws);
  // First fit of the items `ids`, in order, into the bins of `individual`.
  void FirstFit(Individual& individual, const std::vector<std::uint32_t>& ids);

  // Item sizes by id.
  ItemSizes sizes() const { return loose_.sizes(); }

 private:
  struct Section {
    std::size_t first;
    std::size_t last;
  };
  static Section DrawSection(std::size_t bin_count, EngineDraws& draws);
  void BuildChild(const Individual& receiver, const Individual& donor,
                  Section donated, std::size_t insert_at, Individual& child,
                  EngineDraws& draws);

  bool keep_keys_;
  FirstFitter first_fit_;
  LooseItems loose_;  // Of the packing being repaired.
  ChildBuilder child_;
  LocalSearch search_;
  // Working storage: loose ids in order, and the children under
  // construction (after a swap they hold the storage of replaced children,
  // for reuse).
  std::vector<std::uint32_t> loose_ids_;
  Individual first_child_, second_child_;
};

#endif  // QUARRIMEL_ENGINES_GA_OPERATORS_H_
