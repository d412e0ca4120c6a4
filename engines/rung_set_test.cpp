// SPDX-License-Identifier: GPL-3.0-or-later
#include "engines/rung_set.h"

#include <algorithm>
#include <cstdint>
#include <random>
#include <set>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Inserts, erases and searches against std::set, across several levels.
TEST(RungSetTest, FollowsAnOrderedSet) {
  for (std::uint32_t bound : {1u, 63u, 64u, 65u, 5000u, 300000u}) {
    SCOPED_TRACE(bound);
    std::mt19937 gen(bound);
    std::uniform_int_distribution<std::uint32_t> any(0, bound - 1);
    RungSet rungs(bound);
    std::set<std::uint32_t> plain;
    for (int step = 0; step < 20000; ++step) {
      const std::uint32_t rung = any(gen);
      if (gen() % 3 == 0) {
        rungs.Erase(rung);
        plain.erase(rung);
      } else {
        rungs.Insert(rung);
        plain.insert(rung);
      }
      const std::uint32_t from = any(gen);
      const auto next = plain.lower_bound(from);
      ASSERT_EQ(rungs.FindFrom(from),
                next == plain.end() ? RungSet::kNone : *next);
      ASSERT_EQ(rungs.Contains(rung), plain.count(rung) == 1);
    }
    // Sparse: a lone member far from the search's start.
    for (std::uint32_t rung : plain) rungs.Erase(rung);
    EXPECT_EQ(rungs.First(), RungSet::kNone);
    rungs.Insert(bound - 1);
    EXPECT_EQ(rungs.First(), bound - 1);
    EXPECT_EQ(rungs.FindFrom(bound - 1), bound - 1);
  }
}

// A walk over the members visits those of the ordered set from its start on,
// in order, also when each visit erases the member it is given; after a
// clear, none is left, sparse or full sets alike.
TEST(RungSetTest, WalksAndClearsAsAnOrderedSet) {
  for (std::uint32_t bound : {1u, 63u, 64u, 128u, 4160u, 300000u}) {
    for (const std::uint32_t members : {1u, 50u, bound}) {
      SCOPED_TRACE(testing::Message() << bound << " " << members);
      std::mt19937 gen(bound + members);
      std::uniform_int_distribution<std::uint32_t> any(0, bound - 1);
      RungSet rungs(bound);
      std::set<std::uint32_t> plain;
      while (plain.size() < std::min(members, bound)) {
        const std::uint32_t rung = members == bound ? plain.size() : any(gen);
        rungs.Insert(rung);
        plain.insert(rung);
      }
      const std::uint32_t from = any(gen);
      std::vector<std::uint32_t> walked;
      rungs.ForEachFrom(from,
                        [&walked](std::uint32_t m) { walked.push_back(m); });
      EXPECT_EQ(walked, std::vector<std::uint32_t>(plain.lower_bound(from),
                                                   plain.end()));
      walked.clear();
      rungs.ForEachFrom(0, [&](std::uint32_t m) {
        walked.push_back(m);
        rungs.Erase(m);
      });
      EXPECT_EQ(walked, std::vector<std::uint32_t>(plain.begin(), plain.end()));
      EXPECT_EQ(rungs.First(), RungSet::kNone);
      for (std::uint32_t rung : plain) rungs.Insert(rung);
      rungs.Clear();
      EXPECT_EQ(rungs.First(), RungSet::kNone);
      rungs.Insert(bound - 1);
      EXPECT_EQ(rungs.First(), bound - 1);
    }
  }
}

// A search from the bound itself, as a walk over the members asks after the
// last one, finds nothing. Bounds that are a multiple of 64 fill their last
// word at every level, so the search would step past the words if it missed
// their end; full sets, so no zero word there lets a miss go unseen.
TEST(RungSetTest, FindsNothingFromItsBound) {
  for (std::uint32_t bound : {1u, 64u, 128u, 4096u, 4160u, 20032u, 262144u}) {
    SCOPED_TRACE(bound);
    RungSet rungs(bound);
    EXPECT_EQ(rungs.FindFrom(bound), RungSet::kNone);
    for (std::uint32_t rung = 0; rung < bound; ++rung) rungs.Insert(rung);
    EXPECT_EQ(rungs.FindFrom(bound - 1), bound - 1);
    EXPECT_EQ(rungs.FindFrom(bound), RungSet::kNone);
  }
}

}  // namespace
