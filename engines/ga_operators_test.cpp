// SPDX-License-Identifier: GPL-3.0-or-later
#include "engines/ga_operators.h"

#include <algorithm>
#include <cstddef>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engines/ga_local_search.h"
#include "engines/ga_model_test_support.h"
#include "engines/ga_random.h"
#include "engines/ga_test_support.h"

namespace {

// ---- Repair, mutation and crossover ----------------------------------------

// A random packing of up to 15 bins with up to `max_loose` loose items, the
// operators on its items, and a generator seeded with the round.
struct OperatorRound {
  OperatorRound(std::mt19937& gen, unsigned round, int max_loose)
      : c(MakeCase(gen, 15, max_loose, false)),
        all(AllItems(c)),
        draws(round),
        operators(all),
        individual(IndividualOf(c.bins, c.capacity)) {}
  RandomCase c;
  const std::vector<Item*> all;
  EngineDraws draws;
  GaOperators operators;
  Individual individual;
};

TEST(ReinsertTest, LeavesNoLooseItemAndNoOverfullBin) {
  std::mt19937 gen(5);
  for (unsigned round = 0; round < 300; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    OperatorRound r(gen, round, 25);
    const RandomCase& c = r.c;
    const std::vector<Item*>& all = r.all;
    LooseItems loose(all);
    for (Item* item : c.loose) loose.Append(IdOf(item));
    const Packing& bins = r.individual.bins;
    r.operators.Reinsert(r.individual, loose, r.draws);
    EXPECT_TRUE(loose.empty());
    const std::vector<Bin> after = BinsOf(bins, all);
    ASSERT_EQ(bins.ids.size(), all.size());
    ASSERT_EQ(CheckPackingUpToRounding(after, all), "");

    // The same as the model's repair: the moves, then first fit of what is
    // still loose, in its order.
    model::Draws alone(round);
    std::vector<Bin> expected = c.bins;
    std::vector<Item*> still_loose = c.loose;
    model::Repair(expected, still_loose, c.capacity, alone);
    ASSERT_EQ(Names(after), Names(expected));
    for (std::size_t k = 0; k < after.size(); ++k) {
      ASSERT_EQ(after[k].used, expected[k].used) << "bin " << k;
    }
  }
}

TEST(MutateTest, DissolvesABinAndRepacksItsItems) {
  std::mt19937 gen(6);
  for (unsigned round = 0; round < 300; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    OperatorRound r(gen, round, 0);
    r.operators.Mutate(r.individual, r.draws);
    const Packing& bins = r.individual.bins;
    ASSERT_EQ(bins.ids.size(), r.all.size());
    ASSERT_EQ(CheckPackingUpToRounding(BinsOf(bins, r.all), r.all), "");
  }
}

// Two random packings of the same items.
struct Parents {
  RandomCase items;
  Individual p1, p2;
};

Parents MakeParents(std::mt19937& gen) {
  Parents parents;
  parents.items = MakeCase(gen, 1, 40, false);
  std::vector<Item*> all = AllItems(parents.items);
  for (Individual* parent : {&parents.p1, &parents.p2}) {
    std::shuffle(all.begin(), all.end(), gen);
    std::vector<Bin> bins;
    model::FirstFit(bins, all, parents.items.capacity);
    parent->bins = PackingOf(bins, parents.items.capacity);
  }
  return parents;
}

TEST(CrossoverTest, ChildrenArePackingsAndParentsStay) {
  std::mt19937 gen(8);
  for (unsigned round = 0; round < 300; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    Parents parents = MakeParents(gen);
    if (parents.p1.bins.size() < 2 || parents.p2.bins.size() < 2) continue;
    const std::vector<Item*> all = AllItems(parents.items);
    const std::string p1_before = Names(parents.p1.bins, all);
    const std::string p2_before = Names(parents.p2.bins, all);
    EngineDraws draws(round);
    GaOperators operators(all);
    Individual c1, c2;
    c2.fitness = 0.5;
    operators.Crossover(parents.p1, parents.p2, c1, c2, draws);
    ASSERT_EQ(CheckPackingUpToRounding(BinsOf(c1.bins, all), all), "");
    ASSERT_EQ(CheckPackingUpToRounding(BinsOf(c2.bins, all), all), "");
    EXPECT_EQ(c2.fitness, 0.5);  // Left for the caller to evaluate.
    EXPECT_EQ(Names(parents.p1.bins, all), p1_before);
    EXPECT_EQ(Names(parents.p2.bins, all), p2_before);
  }
}

TEST(CrossoverTest, ChildrenMayReplaceTheirOwnParents) {
  // A population of three can make a child position coincide with a
  // parent; the children must still come from the parents as they were.
  std::mt19937 gen(9);
  for (unsigned round = 0; round < 200; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    Parents parents = MakeParents(gen);
    if (parents.p1.bins.size() < 2 || parents.p2.bins.size() < 2) continue;
    const std::vector<Item*> all = AllItems(parents.items);

    Individual c1, c2;
    EngineDraws draws(round);
    GaOperators(all).Crossover(parents.p1, parents.p2, c1, c2, draws);
    const std::string first = Names(c1.bins, all);
    const std::string second = Names(c2.bins, all);

    Individual a = parents.p1, b = parents.p2;
    draws.Seed(round);
    GaOperators(all).Crossover(a, b, b, a, draws);
    EXPECT_EQ(Names(b.bins, all), first);
    EXPECT_EQ(Names(a.bins, all), second);

    a = parents.p1;
    b = parents.p2;
    Individual same;
    draws.Seed(round);
    GaOperators(all).Crossover(a, b, same, same, draws);
    EXPECT_EQ(Names(same.bins, all), second);  // Written last.
  }
}

// The operators mark the items of the donated bins for each child in storage
// kept from child to child; a mark left from an earlier child must never pass
// for one of the current child, or an item of a dropped bin would be neither
// loose nor donated and go missing. A thousand children from one
// operator object must all be whole packings. The parents hold the same 500
// bins in opposite orders, so the items of the bins at either end are seldom
// donated and keep their marks for hundreds of children.
TEST(CrossoverTest, OneOperatorObjectKeepsEveryChildWhole) {
  constexpr int kItems = 1000;
  constexpr double kCapacity = 64;
  constexpr int kChildren = 1000;
  std::mt19937 gen(10);
  std::vector<std::pair<std::string, double>> sized;
  for (int k = 0; k < kItems; ++k) {
    sized.emplace_back("i" + std::to_string(k),
                       std::uniform_int_distribution<int>(20, 44)(gen));
  }
  Items items(sized);
  const std::vector<Item*>& all = items.all();
  std::vector<Bin> bins;
  model::FirstFit(bins, all, kCapacity);
  const Individual p1 = IndividualOf(bins, kCapacity);
  const Individual p2 = IndividualOf({bins.rbegin(), bins.rend()}, kCapacity);
  EngineDraws draws(3);
  GaOperators operators(all);
  for (int child = 0; child < kChildren; child += 2) {
    Individual c1, c2;
    operators.Crossover(p1, p2, c1, c2, draws);
    ASSERT_EQ(CheckPackingUpToRounding(BinsOf(c1.bins, all), all), "")
        << "child " << child;
    ASSERT_EQ(CheckPackingUpToRounding(BinsOf(c2.bins, all), all), "")
        << "child " << child + 1;
  }
}

}  // namespace

// ---- Keys carried by the individuals ---------------------------------------

// Keys an individual carries must be those its bins have now: a stale key
// could pass over a bin that can trade, and the run would part from the
// algorithm.
void ExpectKeysOfItsBins(const Individual& individual, ItemSizes sizes) {
  ASSERT_TRUE(individual.carries_keys());
  const Packing& packing = individual.bins;
  std::vector<std::uint32_t> starts;
  StartsOf(packing, starts);
  SettledBins fresh;
  fresh.Reset(packing, starts, sizes);
  std::vector<BinKeys> keys;
  fresh.Swap(keys);
  for (std::size_t k = 0; k < packing.size(); ++k) {
    ASSERT_EQ(individual.keys[k].one, keys[k].one) << "bin " << k;
    ASSERT_EQ(individual.keys[k].three, keys[k].three) << "bin " << k;
  }
}

// A small population bred by crossover and mutation, twice from the same
// seed: once with the keys kept in the individuals, once worked out for each
// repair. The packings must be the same, and the kept keys those of the bins.
void BreedWithAndWithoutKeys(const RandomCase& c, unsigned seed,
                             std::mt19937& gen) {
  const std::vector<Item*> all = AllItems(c);
  const ById by_id(all);
  EngineDraws kept_draws(seed), plain_draws(seed);
  GaOperators kept(all), plain(all, false);
  std::vector<Individual> with_keys(4), without(4);
  for (std::size_t i = 0; i < with_keys.size(); ++i) {
    std::vector<std::uint32_t> order = IdsOf(all);
    std::shuffle(order.begin(), order.end(), gen);
    with_keys[i].bins.capacity = without[i].bins.capacity = c.capacity;
    kept.FirstFit(with_keys[i], order);
    plain.FirstFit(without[i], order);
  }
  for (int step = 0; step < 30; ++step) {
    const auto pick = [&gen] {
      return std::uniform_int_distribution<std::size_t>(0, 3)(gen);
    };
    const std::size_t a = pick(), b = pick(), x = pick(), y = pick();
    if (with_keys[a].bins.size() < 2 || with_keys[b].bins.size() < 2) break;
    kept.Crossover(with_keys[a], with_keys[b], with_keys[x], with_keys[y],
                   kept_draws);
    plain.Crossover(without[a], without[b], without[x], without[y],
                    plain_draws);
    kept.Mutate(with_keys[x], kept_draws);
    plain.Mutate(without[x], plain_draws);
    for (std::size_t i = 0; i < with_keys.size(); ++i) {
      ExpectKeysOfItsBins(with_keys[i], by_id.table());
      ASSERT_TRUE(without[i].keys.empty());
      ASSERT_EQ(Names(with_keys[i].bins, all), Names(without[i].bins, all));
    }
  }
}

TEST(KeptKeysTest, FollowEveryOperatorAndChangeNoPacking) {
  std::mt19937 gen(11);
  for (unsigned round = 0; round < 40; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    BreedWithAndWithoutKeys(MakeCase(gen, 25, 0, false), round, gen);
  }
}

// Bins of dozens of items, as files' are: a trade then seldom touches a
// bin's smallest items, and its keys follow the trade without a read of the
// whole bin. Few distinct sizes, so that ties among the smallest are common.
TEST(KeptKeysTest, FollowTradesInBinsOfManyItems) {
  std::mt19937 gen(12);
  for (unsigned round = 0; round < 12; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    RandomCase c;
    c.capacity = round % 2 == 0 ? 200 : 150.5;
    const int items = std::uniform_int_distribution<int>(60, 400)(gen);
    for (int k = 0; k < items; ++k) c.NewItem(RandomSize(gen) / 4 + 0.5);
    BreedWithAndWithoutKeys(c, round, gen);
  }
}
