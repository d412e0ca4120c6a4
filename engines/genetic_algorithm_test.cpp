// SPDX-License-Identifier: GPL-3.0-or-later
#include "engines/genetic_algorithm.h"

#include <cmath>
#include <cstdint>
#include <iostream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "base/params.h"
#include "engines/ga_random.h"
#include "engines/ga_test_support.h"
#include "engines/packing_check.h"
#include "input/input.h"

namespace {

// ---- Helpers ---------------------------------------------------------------

// Sends std::cout into a string while it lives.
class CoutCapture {
 public:
  // The member order matters: captured_ is declared before saved_, so it is already built when its
  // buffer is handed to std::cout here, and rdbuf returns the old buffer to keep.
  CoutCapture() : saved_(std::cout.rdbuf(captured_.rdbuf())) {}
  // Puts the old buffer back. Without this, std::cout would go on writing into the buffer of a
  // destroyed stream.
  ~CoutCapture() { std::cout.rdbuf(saved_); }
  std::string text() const { return captured_.str(); }

 private:
  std::ostringstream captured_;
  std::streambuf* saved_;
};

// ---- Tournaments ------------------------------------------------------------

void SetFitness(GeneticAlgorithm& ga, const std::vector<double>& fitness) {
  // Replaces the population with individuals that carry only a fitness, one per value in order, so
  // the tournaments see exactly these fitnesses at positions 0, 1, ...
  ga.TEST_population().clear();
  for (double value : fitness)
    ga.TEST_population().push_back(StoredIndividual{{}, {}, value});
}

// For each of 20 seeds, the fitter contestant wins whatever the draws. On a tie, the outcome
// follows the engine's first draw, which is predicted from a fresh generator with the same seed.
TEST(GeneticAlgorithmTest, TournamentOfTwo) {
  GaRun run(Settings(100), Sizes(4, 30));
  for (unsigned seed = 1; seed <= 20; ++seed) {
    SetFitness(run.ga, {0.9, 0.5});
    run.ga.TEST_draws().Seed(seed);
    auto outcome = run.ga.TournamentTwo(0, 1);
    EXPECT_EQ(outcome.winner, 0u);
    EXPECT_EQ(outcome.loser, 1u);

    // On a tie the second contestant wins; the first draw picks position 1
    // exactly when it is at least 2^30.
    SetFitness(run.ga, {0.7, 0.7});
    // A fresh generator seeded alike yields the same first draw the engine will make. If that draw
    // picks position 1, then position 0 is drawn second and wins, which gives winner 1 - first.
    const std::size_t first = EngineDraws(seed).Draw() >= (1 << 30) ? 1 : 0;
    run.ga.TEST_draws().Seed(seed);
    outcome = run.ga.TournamentTwo(0, 1);
    EXPECT_EQ(outcome.winner, 1 - first);
    EXPECT_EQ(outcome.loser, first);
  }
}

TEST(GeneticAlgorithmTest, TournamentOfMany) {
  Params settings = Settings(100);
  settings.ga_sel_pressure = 200;  // Every position is nearly sure to come.
  GaRun run(settings, Sizes(4, 30));
  for (unsigned seed = 1; seed <= 20; ++seed) {
    run.ga.TEST_draws().Seed(seed);
    SetFitness(run.ga, {0.7, 0.7});
    auto outcome = run.ga.TournamentMany(0, 1);
    EXPECT_EQ(outcome.winner, 1u);  // Among equals the highest position,
    EXPECT_EQ(outcome.loser, 0u);   // and the lowest loses.

    // Worked case: positions 1 to 5 hold 0.2, 0.8, 0.8, 0.1 and 0.5. The tied 0.8s at 2 and 3 go
    // to the higher position, 3, and 0.1 at position 4 loses. Position 0 lies outside the range.
    SetFitness(run.ga, {0.5, 0.2, 0.8, 0.8, 0.1, 0.5});
    outcome = run.ga.TournamentMany(1, 5);
    EXPECT_EQ(outcome.winner, 3u);
    EXPECT_EQ(outcome.loser, 4u);
  }
}

// ---- Evaluation and stop rules ----------------------------------------------

TEST(GeneticAlgorithmTest, SearchStopsAtTheFirstFinishedPacking) {
  // The expected fitnesses agree with the mean of each bin's squared fill: 6 of 10 gives 0.36, and
  // two full bins give 1.
  const struct {
    const char* name;
    Sizes sizes;
    double target;
    std::size_t bins;
    double fitness;
  } cases[] = {
      {"everything fits one bin", {1, 2, 3}, 10, 1, 0.36},
      {"every bin exactly full", {5, 5, 5, 5}, 10, 2, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    GaRun run(Settings(c.target), c.sizes);
    run.ga.Search();
    // The population holds only one individual, so the search ended on the first packing it made.
    EXPECT_EQ(run.ga.TEST_population().size(), 1u);
    EXPECT_EQ(ResultOf(run.ga).size(), c.bins);
    EXPECT_EQ(Names(ResultOf(run.ga)),
              Names(run.ga.TEST_best().bins, run.input.items));
    EXPECT_DOUBLE_EQ(run.ga.TEST_best().fitness, c.fitness);
    // An empty message from CheckPacking means the result is a valid packing of every item.
    EXPECT_EQ(CheckPacking(ResultOf(run.ga), run.input.items), "");
  }
}

TEST(GeneticAlgorithmTest, TheoreticalMinimumStopsOnlyWhenAsked) {
  // 210 in bins of 100: three bins are possible, never completely full.
  const Sizes sizes = {60, 50, 40, 30, 20, 10};
  for (bool theo : {false, true}) {
    SCOPED_TRACE(theo);
    Params settings = Settings(100, 60);
    settings.ga_theo = theo;
    GaRun run(settings, sizes);
    run.ga.Search();
    // The engine derives the minimum itself: 210 over 100 rounds up to 3 bins.
    ASSERT_EQ(run.params.ga_theo_bins, 3u);
    EXPECT_EQ(CheckPacking(ResultOf(run.ga), run.input.items), "");
    if (theo) {
      EXPECT_EQ(ResultOf(run.ga).size(), 3u);
      // A stop on reaching 3 bins ends the run either before generation 60 or already while the
      // initial population was still short of ga_pop_size.
      EXPECT_TRUE(run.ga.TEST_generation() < 60 ||
                  run.ga.TEST_population().size() < run.params.ga_pop_size);
    } else {
      EXPECT_EQ(run.ga.TEST_generation(), 60);
    }
  }
}

TEST(GeneticAlgorithmTest, ReachingTheMinimumBeatsAFitterBest) {
  Params settings = Settings(10);
  settings.ga_theo = true;
  GaRun run(settings, Sizes(4, 5));
  // Set after construction, overriding the value the engine derived for these sizes.
  run.params.ga_theo_bins = 2;
  // The best so far is fitter (0.9) but uses three bins. Two half-full bins score only (0.25 +
  // 0.25) / 2 = 0.25, yet they replace it because they reach the minimum, and Evaluate returns
  // true.
  run.ga.TEST_best() = Shape(
      0.9, {FilledBin(10, 9, 1), FilledBin(10, 9, 1), FilledBin(10, 9, 1)});
  Individual two = IndividualOf({FilledBin(10, 5, 1), FilledBin(10, 5, 1)}, 10);
  EXPECT_TRUE(run.ga.Evaluate(two));
  EXPECT_EQ(run.ga.TEST_best().bins.size(), 2u);
  EXPECT_EQ(run.ga.TEST_best().fitness, 0.25);

  // A theoretical minimum of 0 can never be reached.
  run.params.ga_theo_bins = 0;
  // No packing has zero bins, so the same two-bin individual no longer matches.
  EXPECT_FALSE(run.ga.Evaluate(two));
}

TEST(GeneticAlgorithmTest, VerboseProgressLine) {
  // 15 in bins of 10: every packing is 9 and 6, so only the first
  // individual is ever reported and no stop rule fires.
  const Sizes sizes = {3, 3, 3, 3, 3};
  // One dot is printed for each generation after the first: 1, 2 and 4 generations give 0, 1 and 3
  // dots. The 0.585 is (0.81 + 0.36) / 2.
  const struct {
    int32_t generations;
    const char* line;
  } cases[] = {
      {1, ">  [Gen 1, bins: 2, fitness: 0.585]  <\n"},
      {2, ">  [Gen 1, bins: 2, fitness: 0.585] . <\n"},
      {4, ">  [Gen 1, bins: 2, fitness: 0.585] ... <\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.generations);
    Params settings = Settings(10, c.generations);
    settings.verbose = true;
    CoutCapture capture;
    GaRun run(settings, sizes);
    run.ga.Search();
    const std::string output = capture.text();
    EXPECT_EQ(output.find("> Searching... \n\n> -----"), 0u) << output;
    EXPECT_NE(output.find("> Theoretical minimum number of bins: 2\n\n"),
              std::string::npos)
        << output;
    // Finds the last line that starts with "> "; the + 1 steps past its newline.
    const std::size_t line = output.rfind("\n> ") + 1;
    EXPECT_EQ(output.substr(line), c.line);
  }
}

// ---- Whole runs -------------------------------------------------------------

TEST(GeneticAlgorithmTest, SameSeedSameRun) {
  // A fixed seed gives 80 sizes in quarter units, from 5 to 25, against a target of 37.5. The same
  // settings, seed included, are used for both runs.
  std::mt19937 gen(3);
  Sizes sizes;
  for (int k = 0; k < 80; ++k) {
    sizes.push_back(std::uniform_int_distribution<int>(20, 100)(gen) / 4.0);
  }
  Params settings = Settings(150 / 4.0, 40);
  settings.verbose = true;
  std::string outputs[2], packings[2];
  for (int k = 0; k < 2; ++k) {
    CoutCapture capture;
    GaRun run(settings, sizes);
    run.ga.Search();
    outputs[k] = capture.text();
    packings[k] = Names(ResultOf(run.ga));
  }
  EXPECT_EQ(outputs[0], outputs[1]);
  EXPECT_EQ(packings[0], packings[1]);
}

// Every individual of the population, bin after bin.
std::string PopulationNames(const GaRun& run) {
  std::string text;
  for (const StoredIndividual& individual : run.ga.TEST_population()) {
    text += Names(Unstored(individual).bins, run.input.items) + "/ ";
  }
  return text;
}

// Each engine owns its generator: two engines in one process whose
// generations alternate make exactly the populations each makes alone.
TEST(GeneticAlgorithmTest, InterleavedEnginesDrawApart) {
  constexpr int kGenerations = 10;
  std::mt19937 gen(4);
  Sizes sizes;
  for (int k = 0; k < 30; ++k) {
    sizes.push_back(std::uniform_int_distribution<int>(20, 100)(gen));
  }
  Params settings[2] = {Settings(150, kGenerations),
                        Settings(150, kGenerations)};
  for (int k = 0; k < 2; ++k) {
    settings[k].ga_pop_size = 8;
    // The seeds are 3 and 4, so the two engines follow different sequences.
    settings[k].ga_seed = 3 + k;
  }
  std::string alone[2];
  for (int k = 0; k < 2; ++k) {
    GaRun run(settings[k], sizes);
    // Each call must return false, so neither run ends early and both take exactly kGenerations
    // steps.
    ASSERT_FALSE(run.ga.InitialPopulation());
    while (run.ga.TEST_generation() < kGenerations) ASSERT_FALSE(run.ga.Step());
    alone[k] = PopulationNames(run);
  }
  GaRun first(settings[0], sizes);
  GaRun second(settings[1], sizes);
  ASSERT_FALSE(first.ga.InitialPopulation());
  ASSERT_FALSE(second.ga.InitialPopulation());
  // Only first's generation is tested. Both start together and each step once per pass, so they
  // stay level.
  while (first.ga.TEST_generation() < kGenerations) {
    ASSERT_FALSE(first.ga.Step());
    ASSERT_FALSE(second.ga.Step());
  }
  EXPECT_EQ(PopulationNames(first), alone[0]);
  EXPECT_EQ(PopulationNames(second), alone[1]);
  // The seeds make different populations, so the equalities above cannot hold by coincidence.
  EXPECT_NE(alone[0], alone[1]);
}

// A population kept compact breeds exactly the individuals a plain one
// does: whole sizes, fractional ones, and bins of more items than a byte
// counts. Small populations make the tournaments pick the same individual
// twice.
TEST(GeneticAlgorithmTest, APopulationKeptCompactBreedsAlike) {
  std::mt19937 gen(9);
  const struct {
    const char* name;
    double target;
    Sizes sizes;
  } cases[] = {
      {"whole", 150, Sizes(40, 0)},
      {"fractional", 100, Sizes(40, 0)},
      {"past a byte", 400, Sizes(1200, 1)},
  };
  // c is a copy, so its sizes can be filled in here. The shared gen means each case's sizes follow
  // from the draws of the cases before it.
  for (auto c : cases) {
    for (double& size : c.sizes) {
      // Only the "past a byte" sizes start nonzero: each becomes 1 or 2, so a bin of 400 holds
      // hundreds of items.
      if (size != 0) size += std::uniform_int_distribution<int>(0, 1)(gen);
      if (size == 0) size = std::uniform_int_distribution<int>(20, 100)(gen);
      if (c.target == 100) size += 0.25;
    }
    for (const uint32_t pop_size : {3u, 8u}) {
      SCOPED_TRACE(std::string(c.name) + " " + std::to_string(pop_size));
      Params settings = Settings(c.target, 12);
      settings.ga_pop_size = pop_size;
      settings.ga_seed = 5;
      std::string populations[2], results[2];
      // The bool indexes the arrays: 0 is the plain run, 1 the compact one.
      for (const bool compact : {false, true}) {
        GaRun run(settings, c.sizes);
        run.ga.TEST_keep_compact(compact);
        run.ga.Search();
        populations[compact] = PopulationNames(run);
        results[compact] = Names(ResultOf(run.ga));
      }
      EXPECT_EQ(populations[1], populations[0]);
      EXPECT_EQ(results[1], results[0]);
    }
  }
}

TEST(GeneticAlgorithmTest, EveryIndividualStaysAPacking) {
  const struct {
    float cross;
    float mutation;
    uint32_t pop_size;
    int32_t pressure;
  } settings_table[] = {
      {0.95f, 0.1f, 0, 0},
      {0, 0.1f, 0, 0},
      {1, 0, 0, 0},
      {0.5f, 1, 0, 3},
      {1, 0.5f, 3, 0},  // Children may land on a parent's
                        // position.
      {1, 0.1f, 4, 3},
      {0, 0, 0, 0},
  };
  std::mt19937 gen(11);
  // Each of the 7 rows comes up 4 times. Because 7 is odd, round % 2 alternates for a row (r, r +
  // 7, ...), so every row is run with both whole and fractional sizes.
  for (int round = 0; round < 28; ++round) {
    const auto& s = settings_table[round % 7];
    SCOPED_TRACE("round " + std::to_string(round));
    const bool fractional = round % 2 == 1;
    Sizes sizes(std::uniform_int_distribution<int>(4, 60)(gen));
    for (double& size : sizes) {
      size = std::uniform_int_distribution<int>(1, 100)(gen);
      if (fractional) size /= 7.0;
    }
    // Sizes and target are both divided by 7, which keeps their ratios. The results are checked up
    // to rounding, since sevenths are inexact in binary.
    Params settings = Settings(fractional ? 100 / 7.0 : 100, 25);
    settings.ga_cross_prob = s.cross;
    settings.ga_mutation_prob = s.mutation;
    settings.ga_pop_size = s.pop_size;
    settings.ga_sel_pressure = s.pressure;
    settings.ga_seed = round + 1;
    GaRun run(settings, sizes);
    run.ga.Search();
    ASSERT_EQ(CheckPackingUpToRounding(ResultOf(run.ga), run.input.items), "");
    EXPECT_GT(run.ga.TEST_best().fitness, 0);
    EXPECT_LE(run.ga.TEST_best().fitness, 1);
    // The stored fitness must equal a fresh computation from the best's bins.
    EXPECT_EQ(run.ga.TEST_best().fitness, Fitness(run.ga.TEST_best()));
    // The 1e-9 keeps a total that rounds to just above a whole number of bins, such as
    // 3.0000000001, from raising the bound to 4.
    const double bound =
        std::ceil(run.input.totalSize / settings.target - 1e-9);
    EXPECT_GE(static_cast<double>(ResultOf(run.ga).size()), bound);
    for (const StoredIndividual& individual : run.ga.TEST_population()) {
      ASSERT_EQ(CheckPackingUpToRounding(
                    BinsOf(Unstored(individual).bins, run.input.items),
                    run.input.items),
                "");
    }
  }
}

TEST(GeneticAlgorithmTest, WithoutCrossoverOrMutationOnlyCopiesAreMade) {
  Params settings = Settings(100);
  settings.ga_cross_prob = 0;
  settings.ga_mutation_prob = 0;
  Sizes sizes;
  // This gives 30 sizes from 20 to 99; for example, k = 1 gives 57 and k = 3 gives 51.
  for (int k = 0; k < 30; ++k) sizes.push_back(20 + (k * 37) % 80);
  GaRun run(settings, sizes);
  ASSERT_FALSE(run.ga.InitialPopulation());
  const std::vector<StoredIndividual> initial = run.ga.TEST_population();

  run.ga.TEST_draws().Seed(77);
  ASSERT_FALSE(run.ga.Step());
  // Each of the P offspring is one tournament of two draws, nothing else.
  EngineDraws alone(77);
  // If each of the P offspring took just its two tournament draws, the engine's generator is now
  // exactly 2P draws past seed 77. Equal next draws show that nothing else drew.
  alone.Skip(static_cast<int>(2 * initial.size()));
  EXPECT_EQ(run.ga.TEST_draws().Draw(), alone.Draw());

  // The initial population counts as generation 1, so one step makes generation 2.
  EXPECT_EQ(run.ga.TEST_generation(), 2);
  for (const StoredIndividual& individual : run.ga.TEST_population()) {
    bool is_copy = false;
    for (const StoredIndividual& original : initial) {
      // A copy has the same bins, by item names, and the same fitness as some individual of the
      // initial population.
      is_copy |= Names(Unstored(individual).bins, run.input.items) ==
                     Names(Unstored(original).bins, run.input.items) &&
                 individual.fitness == original.fitness;
    }
    EXPECT_TRUE(is_copy);
  }
}

}  // namespace
