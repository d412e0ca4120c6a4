// SPDX-License-Identifier: GPL-3.0-or-later
#include "engines/ga_child_builder.h"

#include <algorithm>
#include <cstddef>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engines/ga_model_test_support.h"
#include "engines/ga_test_support.h"

namespace {

// Receiver and donor packings of the same items a..h, capacity 10.
class InjectionTest : public ::testing::Test {
 protected:
  InjectionTest()
      : items_({{"a", 1},
                {"b", 1},
                {"c", 1},
                {"d", 1},
                {"e", 1},
                {"f", 1},
                {"g", 1},
                {"h", 1}}),
        builder_(items_.all().size()) {
    // R0 shares nothing with the donated bin D0 {d, e}; R1 shares d;
    // R2 lies wholly inside D0; R3 shares nothing.
    receiver_.bins =
        PackingOf({Bin_("a b"), Bin_("c d g"), Bin_("e"), Bin_("f h")}, 10);
    donor_.bins = PackingOf({Bin_("d e"), Bin_("a b c f g h")}, 10);
  }
  Bin Bin_(const std::string& names) {
    std::vector<Item*> in_bin;
    std::size_t start = 0;
    while (start < names.size()) {
      std::size_t end = names.find(' ', start);
      if (end == std::string::npos) end = names.size();
      in_bin.push_back(items_[names.substr(start, end - start)]);
      start = end + 1;
    }
    return MakeBin(10, in_bin);
  }

  Items items_;
  ChildBuilder builder_;
  Individual receiver_;
  Individual donor_;
};

TEST_F(InjectionTest, DropsOnlyTheBinsThatShareItems) {
  const struct {
    std::size_t insert_at;
    const char* child;
  } cases[] = {
      {0, "d e | a b | f h | "}, {1, "a b | d e | f h | "},
      {2, "a b | d e | f h | "}, {3, "a b | d e | f h | "},
      {4, "a b | f h | d e | "},
  };
  const std::vector<Item*>& all = items_.all();
  const std::string receiver_before = Names(receiver_.bins, all);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.insert_at);
    // A child that held other bins before is overwritten.
    Individual child = IndividualOf(
        {Bin_("h"), Bin_("g"), Bin_("a"), Bin_("b"), Bin_("c"), Bin_("d")}, 5);
    LooseItems loose(items_.all());
    builder_.Build(receiver_, donor_, 0, 0, c.insert_at, true, child, loose);
    EXPECT_EQ(Names(child.bins, all), c.child);
    // Only the other items of the bin that shared d come loose, in bin
    // order; the bin inside the donated one leaves nothing.
    EXPECT_EQ(Names(loose.items()), "c g ");
    EXPECT_EQ(Names(receiver_.bins, all), receiver_before);
    EXPECT_EQ(child.bins.capacity, 10);
  }
}

TEST_F(InjectionTest, AWholeDonorLeavesOnlyItsOwnBins) {
  Individual child;
  LooseItems loose(items_.all());
  builder_.Build(receiver_, donor_, 0, 1, 2, true, child, loose);
  EXPECT_EQ(Names(child.bins, items_.all()), "d e | a b c f g h | ");
  EXPECT_TRUE(loose.empty());
}

// The receiver's bins split into random bins of 0 to `most` items each.
std::vector<Bin> RandomBins(std::vector<Item*> items, int most,
                            std::mt19937& gen) {
  std::shuffle(items.begin(), items.end(), gen);
  std::vector<Bin> bins;
  for (std::size_t i = 0; i < items.size();) {
    const auto count = static_cast<std::size_t>(
        std::uniform_int_distribution<int>(0, most)(gen));
    const std::size_t end = std::min(items.size(), i + count);
    bins.push_back(MakeBin(10, {items.begin() + i, items.begin() + end}));
    i = end;
  }
  return bins;
}

// Bins of every item count, the last bins of the ids, and children with more
// bins or ids than their receiver, against the rule. One operator object and
// one child for every round, so that storage left by a larger child is
// reused. All items are alike, so the loose items keep the order they came
// loose in.
TEST(ChildBuilderTest, KeepsAndDropsBinsOfAnyCountAsTheRuleSays) {
  std::mt19937 gen(12);
  std::vector<std::pair<std::string, double>> sized;
  for (int k = 0; k < 60; ++k) sized.emplace_back("i" + std::to_string(k), 1);
  const Items items(sized);
  const std::vector<Item*>& all = items.all();
  ChildBuilder builder(all.size());
  Individual child;
  const int most[] = {1, 3, 5, 9};
  for (unsigned round = 0; round < 500; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const std::vector<Bin> receiver = RandomBins(all, most[round % 4], gen);
    const std::vector<Bin> donor = RandomBins(all, most[round / 4 % 4], gen);
    auto pick = [&gen](std::size_t lo, std::size_t hi) {
      return std::uniform_int_distribution<std::size_t>(lo, hi)(gen);
    };
    const std::size_t first = pick(0, donor.size() - 1);
    const std::size_t last = pick(first, donor.size() - 1);
    const std::size_t insert_at = pick(0, receiver.size());
    std::vector<Item*> expected_loose;
    const std::vector<Bin> expected = model::CrossoverChild(
        receiver, {donor.begin() + first, donor.begin() + last + 1}, insert_at,
        expected_loose);
    LooseItems loose(all);
    builder.Build(IndividualOf(receiver, 10), IndividualOf(donor, 10), first,
                  last, insert_at, true, child, loose);
    ASSERT_EQ(Names(child.bins, all), Names(expected));
    ASSERT_EQ(Names(loose.items()), Names(expected_loose));
    for (std::size_t k = 0; k < expected.size(); ++k) {
      ASSERT_EQ(child.bins.used[k], expected[k].used) << "bin " << k;
    }
  }
}

}  // namespace
