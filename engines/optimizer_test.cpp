// SPDX-License-Identifier: GPL-3.0-or-later
#include "engines/optimizer.h"

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "base/params.h"
#include "engines/best_fit.h"
#include "engines/split.h"
#include "input/input.h"

namespace {

// The base alone: an engine that finds nothing, to look at what the
// constructor and the common header do.
class IdleEngine : public Optimizer {
 public:
  explicit IdleEngine(Input& input) : Optimizer(input) {}
  void Search() override {}
  std::vector<BinView> ResultBins() const override { return {}; }
  // Exposes the protected totalSize so the test can check that the constructor copies it from the
  // input.
  double total() const { return totalSize; }
};

TEST(OptimizerTest, TheoreticalMinimum) {
  const double target = 100;
  static const struct {
    const char* name;
    double total;
    unsigned bins;
  } cases[] = {
      {"exact multiple", 300, 3},
      {"fraction rounds up", 240, 3},
      {"a tenth of a millionth above k", 300.00001, 3},
      {"two millionths above k", 300.0002, 4},
      {"below a millionth of one bin", 0.00005, 0},
      {"two millionths of one bin", 0.0002, 1},
      {"just below k", 299.9999, 3},
  };
  // Target 100 traced: 300.00001 gives 3.0000001, less than a millionth above 3, so 3; 300.0002
  // gives 3.000002, two millionths above, so the ceiling 4; 0.00005 gives 0.0000005, which rounds
  // to 0.
  for (const auto& c : cases) {
    EXPECT_EQ(TheoreticalMinimum(c.total, target), c.bins) << c.name;
  }
}

// Sizes 60, 70 and 80 total 210; 210 / 100 is 2.1, rounded up to 3.
TEST(OptimizerTest, ConstructorSettlesTheMinimumUnlessGiven) {
  Params params;
  params.target = 100;
  Input input(params, {{"a", 60}, {"b", 70}, {"c", 80}});
  IdleEngine computed(input);
  EXPECT_EQ(params.ga_theo_bins, 3u);
  EXPECT_EQ(computed.total(), 210);
  EXPECT_TRUE(computed.ResultBins().empty());  // Nothing searched yet.

  // The constructor only fills ga_theo_bins while it is 0, so a nonzero value set beforehand
  // survives.
  params.ga_theo_bins = 7;  // As --ga-theo 7 leaves it.
  IdleEngine given(input);
  EXPECT_EQ(params.ga_theo_bins, 7u);
}

TEST(OptimizerTest, CommonHeaderLines) {
  Params params;
  // Sizes total 2560; 2560 / 1536 is about 1.67, so 2 bins.
  params.target = 1536;
  Input input(params, {{"a", 1024}, {"b", 1024}, {"c", 512}});
  IdleEngine engine(input);
  std::ostringstream out;
  // Writing "(more)" onto the returned stream shows that PrintHeader returns `out` itself and ends
  // with a newline.
  engine.PrintHeader(out) << "(more)";
  EXPECT_EQ(out.str(),
            "> Target: 1.50KiB\n"
            "> Input size: 3\n"
            "> Theoretical minimum number of bins: 2\n(more)");
}

// Engines without settings of their own frame their title over the common
// lines, with an empty line on either side.
TEST(OptimizerTest, InPlaceEnginesFrameTheirTitle) {
  const std::string rule = "> -----------------------------------\n";
  const std::string common =
      "> Target: 2.00KiB\n"
      "> Input size: 3\n"
      "> Theoretical minimum number of bins: 2\n";
  Params params;
  params.target = 2048;
  Input input(params, {{"a", 1024}, {"b", 1024}, {"c", 1024}});
  // Both engines share one Params; the first sets ga_theo_bins to 3072 / 2048 = 1.5, rounded up to
  // 2, and the second keeps that nonzero value.
  BestFit best_fit(input);
  Split split(input);
  const struct {
    Optimizer& engine;
    std::string header;
  } cases[] = {
      {best_fit,
       "\n" + rule + "> Best Fit search (approximate)    \n" + rule + common},
      {split,
       "\n" + rule + "> Split \"search\"                 \n" + rule + common},
  };
  for (const auto& c : cases) {
    std::ostringstream out;
    c.engine.PrintHeader(out) << "(more)";
    // The extra "\n" is the empty line InPlaceOptimizer writes after the common lines.
    EXPECT_EQ(out.str(), c.header + "\n(more)");
  }
}

}  // namespace
