// SPDX-License-Identifier: GPL-3.0-or-later
// A literal model of the genetic algorithm's operators, for tests that
// compare the engine with it: the draws, the loose list, the three moves of
// the local search and their passes over the bins, plain first fit, the
// repair, the mutation and the crossover child, written as the rules read
// (plain vectors of items, linear scans, erase and insert, fresh copies).
// The engine gets the same results with flat packings, indexed loose items,
// bit scans and quick refusals; the model has none of these, so a
// difference points at the engine. Every test that compares the engine with
// a model takes the model from here.
#ifndef QUARRIMEL_ENGINES_GA_MODEL_TEST_SUPPORT_H_
#define QUARRIMEL_ENGINES_GA_MODEL_TEST_SUPPORT_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "engines/bin_test_support.h"
#include "engines/glibc_random.h"
#include "input/item.h"

namespace model {

// The model's draws: the C library's rand() sequence, scaled as the rules
// say, in plain double arithmetic. The sequence comes from the program's own
// GlibcRandom, which glibc_random_test checks against rand() itself, so that
// the model runs on any C library.
class Draws {
 public:
  explicit Draws(std::uint32_t seed) : generator_(seed) {}

  int Draw() { return generator_.Next(); }

  std::size_t RandomIndex(std::size_t n) {
    const double r = Draw();
    return static_cast<std::size_t>(static_cast<double>(n) * r *
                                    4.656612873077393e-10);
  }

  bool Chance(float p) {
    if (p <= 0) return false;
    if (p >= 1) return true;
    return static_cast<double>(p) > Draw() / 2147483647.0;
  }

  std::size_t OtherIndex(std::size_t lo, std::size_t hi, std::size_t first) {
    std::size_t x = lo + RandomIndex(hi - lo + 1);
    if (x == first) x = x > lo ? x - 1 : lo + 1;
    return x;
  }

 private:
  GlibcRandom generator_;
};

// ---- The loose list: a plain vector of items, largest first ----

// Puts x into `loose` behind every item of its size or larger: the place of
// an item that comes loose from a bin, so equal sizes keep the order they
// came loose in.
inline void AppendBySize(std::vector<Item*>& loose, Item* x) {
  std::size_t k = 0;
  while (k < loose.size() && loose[k]->size >= x->size) ++k;
  loose.insert(loose.begin() + k, x);
}

// Puts x into `loose` behind every larger item and ahead of the equal ones:
// the place of an item a move takes out of a bin.
inline void InsertBySize(std::vector<Item*>& loose, Item* x) {
  std::size_t k = 0;
  while (k < loose.size() && loose[k]->size > x->size) ++k;
  loose.insert(loose.begin() + k, x);
}

// The position of the first item from `skip` on that is larger than `out`
// and fits in `room` once `out` leaves, or loose.size(). The scan stops at
// the first item not larger than `out`: none after it is either.
inline std::size_t FirstLargerFitting(const std::vector<Item*>& loose,
                                      std::size_t skip, double out,
                                      double room) {
  for (std::size_t k = skip; k < loose.size(); ++k) {
    const double f = loose[k]->size;
    if (!(f > out)) break;
    if (room >= f - out) return k;
  }
  return loose.size();
}

// ---- First fit and the moves of the local search ----

// Each item, in order, into the first bin with room for it, or a new bin.
inline void FirstFit(std::vector<Bin>& bins, const std::vector<Item*>& items,
                     double capacity) {
  for (Item* item : items) {
    std::size_t k = 0;
    while (k < bins.size() && !(bins[k].room() >= item->size)) ++k;
    if (k == bins.size()) bins.push_back(Bin{{}, 0, capacity});
    bins[k].Add(item);
  }
}

// The moves, on one bin and the loose items, largest first.

inline bool ReplaceOne(Bin& bin, std::vector<Item*>& loose, Draws& draws) {
  if (loose.empty()) return false;
  const std::size_t j = draws.RandomIndex(bin.items.size());
  Item* x = bin.items[j];
  const std::size_t k = FirstLargerFitting(loose, 0, x->size, bin.room());
  if (k == loose.size()) return false;
  Item* f = loose[k];
  loose.erase(loose.begin() + k);
  InsertBySize(loose, x);
  bin.items[j] = f;
  bin.used += f->size - x->size;
  return true;
}

inline bool ReplaceTwoByOne(Bin& bin, std::vector<Item*>& loose, Draws& draws) {
  if (loose.empty()) return false;
  const std::size_t m = bin.items.size();
  const std::size_t a = draws.RandomIndex(m);
  const std::size_t b = draws.OtherIndex(0, m - 1, a);
  const std::size_t lo = std::min(a, b), hi = std::max(a, b);
  Item* low = bin.items[lo];
  Item* high = bin.items[hi];
  const double w = low->size + high->size;
  for (std::size_t k = 0; k < loose.size(); ++k) {
    Item* f = loose[k];
    if (f->size < w) return false;
    if (bin.room() >= f->size - w) {
      loose.erase(loose.begin() + k);
      InsertBySize(loose, low);
      InsertBySize(loose, high);
      bin.Remove(hi);
      bin.Remove(lo);
      bin.Add(f);
      return true;
    }
  }
  return false;
}

// Three different positions among m, in increasing order: two as for
// ReplaceTwoByOne, then a third moved off them when it meets one.
inline std::vector<std::size_t> ThreePositions(std::size_t m, Draws& draws) {
  const std::size_t a = draws.RandomIndex(m);
  const std::size_t b = draws.OtherIndex(0, m - 1, a);
  const std::size_t lo = std::min(a, b), hi = std::max(a, b);
  std::size_t d = draws.RandomIndex(m);
  if (d == lo) {
    d = d > 0 ? d - 1 : (hi == 1 ? 2 : 1);
  } else if (d == hi) {
    d = d != m - 1 ? d + 1 : (lo == m - 2 ? m - 3 : m - 2);
  }
  std::vector<std::size_t> positions = {lo, hi, d};
  std::stable_sort(positions.begin(), positions.end());
  return positions;
}

inline bool ReplaceThreeByTwo(Bin& bin, std::vector<Item*>& loose,
                              Draws& draws) {
  if (loose.size() < 2) return false;
  const std::vector<std::size_t> pos = ThreePositions(bin.items.size(), draws);
  Item* in_bin[3] = {bin.items[pos[0]], bin.items[pos[1]], bin.items[pos[2]]};
  const double w = in_bin[0]->size + in_bin[1]->size + in_bin[2]->size;
  Item* f0 = loose[0];
  for (std::size_t k = 1; k < loose.size(); ++k) {
    Item* f = loose[k];
    const double s = f->size + f0->size;
    if (s < w) return false;
    if (bin.room() >= s - w) {
      loose.erase(loose.begin() + k);
      loose.erase(loose.begin());
      for (Item* item : in_bin) InsertBySize(loose, item);
      for (int i = 2; i >= 0; --i) bin.Remove(pos[i]);
      bin.Add(f0);
      bin.Add(f);
      return true;
    }
  }
  return false;
}

// Sorts `loose` largest first (equal sizes keep their order), then passes
// over the bins trying the three moves on each until a pass changes
// nothing.
inline void Improve(std::vector<Bin>& bins, std::vector<Item*>& loose,
                    Draws& draws) {
  if (loose.empty()) return;
  std::stable_sort(loose.begin(), loose.end(), BySizeDescending);
  bool changed = true;
  while (changed) {
    changed = false;
    for (Bin& bin : bins) {
      // Item counts are read before each move: the one before may have
      // changed them.
      if (bin.items.size() >= 3) {
        changed |= ReplaceThreeByTwo(bin, loose, draws);
      }
      if (bin.items.size() >= 2) {
        changed |= ReplaceTwoByOne(bin, loose, draws);
      }
      if (bin.items.size() >= 1) changed |= ReplaceOne(bin, loose, draws);
    }
  }
}

// ---- The operators ----

// The repair: the moves while they change anything, then what is still
// loose, largest first, first fit into the bins or new ones.
inline void Repair(std::vector<Bin>& bins, std::vector<Item*>& loose,
                   double capacity, Draws& draws) {
  Improve(bins, loose, draws);
  if (loose.empty()) return;
  std::stable_sort(loose.begin(), loose.end(), BySizeDescending);
  FirstFit(bins, loose, capacity);
  loose.clear();
}

// The mutation: a bin drawn at random is dissolved and its items repaired
// back in.
inline void Mutate(std::vector<Bin>& bins, double capacity, Draws& draws) {
  const std::size_t k = draws.RandomIndex(bins.size());
  std::vector<Item*> loose = bins[k].items;
  bins.erase(bins.begin() + k);
  Repair(bins, loose, capacity, draws);
}

// The crossover child before its repair: the receiver's bins that share no
// item with the donated ones, with the donated bins inserted before
// receiver bin `insert_at`. The items of each dropped bin that are not
// donated are appended to `loose`, in bin order.
inline std::vector<Bin> CrossoverChild(const std::vector<Bin>& receiver,
                                       const std::vector<Bin>& donated,
                                       std::size_t insert_at,
                                       std::vector<Item*>& loose) {
  std::vector<Bin> child;
  for (std::size_t k = 0; k <= receiver.size(); ++k) {
    if (k == insert_at) {
      child.insert(child.end(), donated.begin(), donated.end());
    }
    if (k == receiver.size()) break;
    std::vector<Item*> kept;
    for (Item* item : receiver[k].items) {
      bool shared = false;
      for (const Bin& bin : donated) {
        for (const Item* other : bin.items) shared |= other == item;
      }
      if (!shared) kept.push_back(item);
    }
    if (kept.size() == receiver[k].items.size()) {
      child.push_back(receiver[k]);
    } else {
      loose.insert(loose.end(), kept.begin(), kept.end());
    }
  }
  return child;
}

// Two bins drawn at random among `bins`, in increasing order.
inline std::pair<std::size_t, std::size_t> Section(std::size_t bins,
                                                   Draws& draws) {
  const std::size_t a = draws.RandomIndex(bins);
  const std::size_t b = draws.OtherIndex(0, bins - 1, a);
  return {std::min(a, b), std::max(a, b)};
}

// The crossover: a section of each parent, drawn first in one and then in
// the other, goes into the other parent before the first bin of its own
// section; each child is then repaired, the first before the second.
inline std::pair<std::vector<Bin>, std::vector<Bin>> Crossover(
    const std::vector<Bin>& parent1, const std::vector<Bin>& parent2,
    double capacity, Draws& draws) {
  const auto s1 = Section(parent1.size(), draws);
  const auto s2 = Section(parent2.size(), draws);
  std::pair<std::vector<Bin>, std::vector<Bin>> children;
  std::vector<Item*> loose;
  children.first = CrossoverChild(
      parent1, {parent2.begin() + s2.first, parent2.begin() + s2.second + 1},
      s1.first, loose);
  Repair(children.first, loose, capacity, draws);
  children.second = CrossoverChild(
      parent2, {parent1.begin() + s1.first, parent1.begin() + s1.second + 1},
      s2.first, loose);
  Repair(children.second, loose, capacity, draws);
  return children;
}

}  // namespace model

#endif  // QUARRIMEL_ENGINES_GA_MODEL_TEST_SUPPORT_H_
