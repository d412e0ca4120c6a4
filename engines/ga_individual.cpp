// SPDX-License-Identifier: GPL-3.0-or-later
#include "engines/ga_individual.h"

#include <cassert>
#include <cmath>

double Fitness(const Individual& individual) {
  const Packing& bins = individual.bins;
  assert(!bins.empty());
  // The squares of a block of fills are worked out apart from the sum, so
  // that their divisions can run side by side; the sum still adds them one
  // by one in bin order.
  constexpr std::size_t kBlock = 8;
  const double* used = bins.used.data();
  const std::size_t count = bins.size();
  double sum = 0;
  std::size_t k = 0;
  for (; k + kBlock <= count; k += kBlock) {
    double squares[kBlock];
    for (std::size_t j = 0; j < kBlock; ++j) {
      const double fill = used[k + j] / bins.capacity;
      squares[j] = fill * fill;
    }
    for (double square : squares) sum += square;
  }
  for (; k < count; ++k) {
    const double fill = used[k] / bins.capacity;
    sum += fill * fill;
  }
  return sum / static_cast<double>(static_cast<unsigned>(bins.size()));
}

namespace {

// Relative closeness, one millionth of each value.
bool Close(double x, double y) {
  const double gap = std::fabs(x - y);
  return gap <= 0.000001 * std::fabs(x) && gap <= 0.000001 * std::fabs(y);
}

}  // namespace

void Keep(Individual& individual, StoredIndividual& stored, bool compact) {
  stored.bins.Keep(individual.bins, compact);
  stored.keys.swap(individual.keys);
  stored.fitness = individual.fitness;
}

void Lend(StoredIndividual& stored, Individual& individual) {
  stored.bins.Lend(individual.bins);
  stored.keys.swap(individual.keys);
  individual.fitness = stored.fitness;
}

void Return(StoredIndividual& stored, Individual& individual) {
  stored.bins.Return(individual.bins);
  stored.keys.swap(individual.keys);
}

bool SameShape(const StoredIndividual& a, const StoredIndividual& b) {
  if (!Close(a.fitness, b.fitness)) return false;
  const StoredPacking& x = a.bins;
  const StoredPacking& y = b.bins;
  if (x.size() != y.size()) return false;
  for (std::size_t k = 0; k < x.size(); ++k) {
    if (!Close(x.capacity() - x.fill(k), y.capacity() - y.fill(k))) {
      return false;
    }
    if (x.count_or_large(k) != y.count_or_large(k)) return false;
  }
  return x.SameLargeCounts(y);
}
