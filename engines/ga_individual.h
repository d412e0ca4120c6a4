// SPDX-License-Identifier: GPL-3.0-or-later
// One chromosome of the genetic algorithm: a complete packing, whose genes are
// whole bins.
#ifndef QUARRIMEL_ENGINES_GA_INDIVIDUAL_H_
#define QUARRIMEL_ENGINES_GA_INDIVIDUAL_H_

#include <vector>

#include "engines/ga_settled_bins.h"
#include "engines/packing.h"
#include "engines/stored_packing.h"

struct Individual {
  Packing bins;  // Every input item is in exactly one bin.
  // The local search's keys of its bins, kept from one repair to the next
  // so that a repair works them out only for the bins that changed; empty
  // when the engine does not keep them.
  std::vector<BinKeys> keys;
  double fitness = 0;  // At the last evaluation; 0 until evaluated.

  bool carries_keys() const { return keys.size() == bins.size(); }
};

// The mean over the bins of (used / capacity) squared, summed in bin order:
// in (0, 1], and 1 only when every bin is exactly full. Squaring favours a
// few nearly full bins over evenly filled ones.
// REQUIRES: at least one bin.
double Fitness(const Individual& individual);

// An individual as the population keeps it between the operators' uses.
struct StoredIndividual {
  StoredPacking bins;
  std::vector<BinKeys> keys;
  double fitness = 0;
};

// Keeps `individual` in `stored`, plainly or compact (see StoredPacking),
// taking its storage: it is left with storage to reuse.
void Keep(Individual& individual, StoredIndividual& stored, bool compact);
// Lends the individual kept in `stored` to `individual` until Return() or
// Keep() takes it back.
void Lend(StoredIndividual& stored, Individual& individual);
// Takes back what Lend() lent, unchanged since.
void Return(StoredIndividual& stored, Individual& individual);

// Whether two individuals look alike: close fitness, the same number of bins
// and, bin by bin at the same position, close rooms and equal item counts.
// Which items the bins hold is not compared.
// REQUIRES: both kept alike, plainly or compact.
bool SameShape(const StoredIndividual& a, const StoredIndividual& b);

#endif  // QUARRIMEL_ENGINES_GA_INDIVIDUAL_H_
