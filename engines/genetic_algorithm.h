// SPDX-License-Identifier: GPL-3.0-or-later
// The default engine: a steady-state grouping genetic algorithm. Its
// chromosomes are whole packings; offspring overwrite tournament losers in
// place, one generation at a time. A run depends only on the input, the
// options and the seed.
#ifndef QUARRIMEL_ENGINES_GENETIC_ALGORITHM_H_
#define QUARRIMEL_ENGINES_GENETIC_ALGORITHM_H_

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <vector>

#include "engines/bin_view.h"
#include "engines/ga_individual.h"
#include "engines/ga_operators.h"
#include "engines/ga_random.h"
#include "engines/optimizer.h"
#include "input/item.h"

class GeneticAlgorithm : public Optimizer {
 public:
  // Population positions of a tournament's winner and loser.
  struct Outcome {
    std::size_t winner;
    std::size_t loser;
  };

  // Settles the tournament size, the population size P and the generation
  // count G (automatic ones from the item count) and the seed (the clock's
  // when it is 0), writes P, G and the seed back into params, and seeds
  // the engine's generator with the seed's low 32 bits.
  explicit GeneticAlgorithm(Input& input);

  // Builds the initial population and evolves it until the generation count
  // or a stop rule ends the run; the result is then best's bins. Under
  // --verbose writes the header and a progress line to standard output.
  void Search() override;
  std::vector<BinView> ResultBins() const override;
  std::ostream& PrintHeader(std::ostream& out) override;

  // The steps of Search(), each returning true when a stop rule fired.

  // Counts generation 1 and fills the population with first-fit packings of
  // successively shuffled item orders, each shuffle starting from the order
  // the one before left. Stops early, leaving the population short, on a
  // stop rule.
  bool InitialPopulation();
  // One generation: offspring overwrite tournament losers until P offspring
  // have been made (a crossover makes two).
  // REQUIRES: a population of at least 3 individuals of 2 or more bins.
  bool Step();
  // Computes the fitness, keeps a copy in `best` if it beats best's, and
  // tests the stop rules (fitness 1, a single bin, or with --ga-theo at most
  // the theoretical minimum of bins); on a stop the individual becomes
  // `best` whatever its fitness.
  bool Evaluate(Individual& individual);

  // Tournaments among positions lo..hi. With two contestants a tie goes to
  // the second drawn; with more, the highest fitness wins and the lowest
  // loses, ties broken by the higher position winning and the lower losing.
  Outcome TournamentTwo(std::size_t lo, std::size_t hi);
  Outcome TournamentMany(std::size_t lo, std::size_t hi);

  // For tests: the engine's state, to set a run up and to look into it.
  std::vector<StoredIndividual>& TEST_population() { return population_; }
  const std::vector<StoredIndividual>& TEST_population() const {
    return population_;
  }
  Individual& TEST_best() { return best_; }
  int32_t TEST_generation() const { return generation_; }
  uint32_t TEST_tournament_size() const { return tournament_size_; }
  EngineDraws& TEST_draws() { return draws_; }
  // Keeps the population compact, or not, whatever the item count.
  void TEST_keep_compact(bool compact) { compact_ = compact; }

 private:
  void SettleSizes();
  void Seed();
  // The two tournaments of a crossover: the first half of the population
  // gives the first parent and child position, the second half the others.
  struct Pairing {
    Outcome first;
    Outcome second;
  };
  bool CrossoverStep();
  // Crossover of the individuals at w1 and w2 into first_made_ and
  // second_made_.
  void MakeChildren(std::size_t w1, std::size_t w2);
  bool CopyStep();
  // Draws both tournaments again while the winners look alike, up to
  // kParentPairs pairs in all.
  Pairing PickParents();
  // Mutates children that look like a parent or like each other, up to
  // kCloneRemovals times.
  bool RemoveClones(const Pairing& pairing);
  bool MutateAndEvaluate(std::size_t position);
  // Evaluates `made`, then keeps it at population position `position`.
  bool EvaluateAndKeep(Individual& made, std::size_t position);
  bool MeetsStopRule(const Individual& individual) const;
  void ReportProgress() const;
  // Copies best's bins into the result, with the items themselves.
  void KeepResult();

  // TournamentTwo when the tournament size is 2, else TournamentMany.
  Outcome (GeneticAlgorithm::*tournament_)(std::size_t, std::size_t);
  // The generator of every draw of this engine: the shuffles, the
  // tournaments, the chances and the operators'.
  EngineDraws draws_;
  std::vector<StoredIndividual> population_;  // P once built.
  Individual best_;                           // Best met so far; the result.
  // The individuals the operators work on: the parents the population
  // lends, and those made before they are kept in it.
  Individual first_parent_, second_parent_, first_made_, second_made_;
  int32_t generation_ = 0;    // The initial population is 1.
  uint32_t tournament_size_;  // Contestants per tournament.
  GaOperators operators_;     // With the storage reused between offspring.
  bool compact_;              // Whether the population is kept compact.
  std::vector<Item*> result_items_;  // The result's items, bin after bin.
  FlatBins result_bins_;
};

#endif  // QUARRIMEL_ENGINES_GENETIC_ALGORITHM_H_
