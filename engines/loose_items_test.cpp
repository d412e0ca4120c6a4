// SPDX-License-Identifier: GPL-3.0-or-later
#include "engines/loose_items.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engines/ga_model_test_support.h"
#include "engines/ga_test_support.h"

namespace {

// Random appends, gives back and takes of the first fitting item, on a list
// and on a plain vector: the same items in the same order, and the same item
// found, all along. Sizes come from a few values, so that ties are common.
// The parameter is the limit of listed rungs: the searches among listed rungs
// only, among all sizes only, and both, switching as the items come and go.
class LooseItemsFollowTest : public ::testing::TestWithParam<std::size_t> {};

INSTANTIATE_TEST_SUITE_P(ListedLimits, LooseItemsFollowTest,
                         ::testing::Values(1000, 6, 0));

TEST_P(LooseItemsFollowTest, FollowsAPlainSortedVector) {
  std::mt19937 gen(21);
  RandomCase store;
  for (int k = 0; k < 300; ++k) {
    store.NewItem(std::uniform_int_distribution<int>(1, 8)(gen) * 0.5);
  }
  std::vector<Item*> outside = AllItems(store);
  LooseItems loose(outside, GetParam());
  // The same list as the model keeps it.
  std::vector<Item*> plain;
  std::shuffle(outside.begin(), outside.end(), gen);
  int found = 0;
  for (int step = 0; step < 20000; ++step) {
    SCOPED_TRACE("step " + std::to_string(step));
    // Phases that only search and take let the list drain, so that the
    // rungs holding items fall below any limit too.
    const bool draining = step / 500 % 2 == 1;
    const int what =
        std::uniform_int_distribution<int>(draining ? 2 : 0, 3)(gen);
    if (what == 0 && step % 7 == 0) {
      // A bin's worth at once, as a dropped bin's items come loose.
      const std::size_t count = std::min<std::size_t>(
          outside.size(), std::uniform_int_distribution<int>(0, 12)(gen));
      std::vector<std::uint32_t> ids;
      for (std::size_t i = 0; i < count; ++i) {
        ids.push_back(IdOf(outside.back()));
        model::AppendBySize(plain, outside.back());
        outside.pop_back();
      }
      loose.AppendAll(ids.data(), ids.size());
    } else if (what <= 1 && !outside.empty()) {
      Item* item = outside.back();
      outside.pop_back();
      if (what == 0) {
        loose.Append(IdOf(item));
        model::AppendBySize(plain, item);
      } else {
        loose.GiveBack(IdOf(item));
        model::InsertBySize(plain, item);
      }
    } else {
      const std::size_t skip = what == 3;
      const double out = std::uniform_int_distribution<int>(0, 9)(gen) * 0.5;
      const double room = std::uniform_int_distribution<int>(-1, 6)(gen) * 0.5;
      // The one-for-one question, or its search started from far off and
      // past the first item: the same item is found wherever it starts.
      const LooseItems::Rung rung =
          what == 2
              ? loose.FirstLargerFitting(out, room)
              : loose.FirstFit(
                    skip, out * 3 - room, [out](double f) { return f > out; },
                    [out, room](double f) { return room >= f - out; });
      std::size_t k = model::FirstLargerFitting(plain, skip, out, room);
      ASSERT_EQ(rung == LooseItems::kNone, k == plain.size());
      if (rung != LooseItems::kNone) {
        // Past the first item, its rung's second item is taken after it.
        if (skip == 1 && rung == loose.FirstRung()) {
          ASSERT_EQ(loose.Take(rung), IdOf(plain[0]));
          plain.erase(plain.begin());
          --k;
        }
        ASSERT_EQ(loose.Take(rung), IdOf(plain[k]));
        outside.push_back(plain[k]);
        plain.erase(plain.begin() + k);
        ++found;
      }
    }
    ASSERT_EQ(loose.items(), plain);
    ASSERT_EQ(loose.size(), plain.size());
    if (!plain.empty()) {
      ASSERT_EQ(loose.FirstSize(), plain[0]->size);
    }
    if (plain.size() >= 2) {
      ASSERT_EQ(loose.SecondSize(), plain[1]->size);
    }
  }
  EXPECT_GT(found, 1000);
  loose.clear();
  EXPECT_TRUE(loose.empty());
  EXPECT_TRUE(loose.items().empty());
}

TEST(LooseItemsTest, UndecidedTestsFindNothing) {
  Items items({{"a", 4}, {"b", 2}});
  LooseItems loose(items.all());
  loose.Append(IdOf(items["a"]));
  loose.Append(IdOf(items["b"]));
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(loose.FirstFit(
                0, nan, [](double f) { return f > 1; },
                [nan](double f) { return nan >= f - 1; }),
            LooseItems::kNone);
}

// The first loose item from `skip` on whose size f, beside `first`
// (0 for none), passes the moves' tests against `out` and `room`: f + first
// at least `out` (larger than it when `larger`), at most `room` above it.
std::size_t ScanFor(const std::vector<Item*>& plain, std::size_t skip,
                    double first, double out, double room, bool larger) {
  for (std::size_t k = skip; k < plain.size(); ++k) {
    const double f = plain[k]->size + first;
    if (larger ? !(f > out) : f < out) break;
    if (room >= f - out) return k;
  }
  return plain.size();
}

// Thousands of distinct sizes, so that the loose items are marked in
// buckets of sizes, some sizes close enough to share a bucket, and windows
// as narrow as the moves' usually are, their bounds often on a loose item's
// size: each question finds what a scan of a plain list finds, whether a
// window's buckets hold items or not. The list is cleared now and then,
// after rounds that only fill it too, so that the marks are dropped and
// taken up again.
TEST(LooseItemsTest, NarrowWindowsFindWhatAScanFinds) {
  std::mt19937 gen(5);
  std::vector<int> sizes(10000);
  for (std::size_t i = 0; i < sizes.size(); ++i) sizes[i] = 1000 + 3 * i;
  std::shuffle(sizes.begin(), sizes.end(), gen);
  RandomCase store;
  // In pairs of sizes a quarter apart, nearly always in one bucket.
  for (int k = 0; k < 1500; ++k) {
    store.NewItem(sizes[k]);
    store.NewItem(sizes[k] + 0.25);
  }
  std::vector<Item*> outside = AllItems(store);
  LooseItems loose(outside);
  std::vector<Item*> plain;
  const auto pick = [&gen](std::size_t n) {
    return std::uniform_int_distribution<std::size_t>(0, n - 1)(gen);
  };
  const auto clear = [&]() {
    loose.clear();
    outside.insert(outside.end(), plain.begin(), plain.end());
    plain.clear();
  };
  int found = 0, missed = 0;
  for (int step = 0; step < 40000; ++step) {
    SCOPED_TRACE("step " + std::to_string(step));
    if (step % 2000 == 0) {
      clear();
      if (step % 10000 == 0) {
        for (Item* item : outside) loose.Append(IdOf(item));
        clear();
      }
    }
    if (plain.size() < 2 || (pick(6) == 0 && !outside.empty())) {
      const std::size_t i = pick(outside.size());
      Item* item = outside[i];
      outside.erase(outside.begin() + i);
      loose.GiveBack(IdOf(item));
      model::InsertBySize(plain, item);
      continue;
    }
    // A window that starts at, or just beside, some item's size.
    const double edge = store.store[pick(store.store.size())]->size;
    const double out = edge + static_cast<double>(pick(5)) - 2;
    const double room = std::vector<double>{0, 1, 3, 40, 900}[pick(5)];
    const int question = static_cast<int>(pick(3));
    const double first = question == 2 ? plain[0]->size : 0;
    const LooseItems::Rung rung =
        question == 0   ? loose.FirstLargerFitting(out, room)
        : question == 1 ? loose.FirstAsLargeFitting(out, room)
                        : loose.PartnerOfFirstFitting(out + first, room);
    const std::size_t k =
        ScanFor(plain, question == 2, first, out + first, room, question == 0);
    ASSERT_EQ(rung == LooseItems::kNone, k == plain.size());
    if (rung == LooseItems::kNone) {
      ++missed;
      continue;
    }
    ++found;
    ASSERT_EQ(loose.Take(rung), IdOf(plain[k]));
    outside.push_back(plain[k]);
    plain.erase(plain.begin() + k);
  }
  ASSERT_EQ(loose.items(), plain);
  EXPECT_GT(found, 1000);
  EXPECT_GT(missed, 1000);
}

// Appended items of equal size keep the order they came in, whatever the
// standard library; one given back goes ahead of them.
TEST(LooseItemsTest, EqualSizesKeepTheirOrder) {
  Items store({{"a", 5}, {"b", 3}, {"c", 5}, {"d", 3}, {"e", 9}, {"f", 5}});
  LooseItems loose(store.all());
  for (const char* name : {"f", "a", "d", "e", "c"}) {
    loose.Append(IdOf(store[name]));
  }
  loose.GiveBack(IdOf(store["b"]));
  EXPECT_EQ(Names(loose.items()), "e f a c b d ");
}

// A long list laid out when many rungs hold several items each, far more
// than are walked side by side, with chains of every length from one to a
// hundred or so: the order of a model list, however the walks end and start
// again, and however the appends came in blocks.
TEST(LooseItemsTest, ManyLongRungsAreLaidOutInOrder) {
  std::mt19937 gen(5);
  RandomCase store;
  for (int k = 0; k < 6000; ++k) {
    // Sizes 1 to 90, item counts falling from about 130 a size to one.
    const int size = 1 + static_cast<int>(std::sqrt(
                             std::uniform_int_distribution<int>(0, 8099)(gen)));
    store.NewItem(size);
  }
  std::vector<Item*> outside = AllItems(store);
  std::shuffle(outside.begin(), outside.end(), gen);
  LooseItems loose(outside);
  std::vector<Item*> plain;
  // Runs of appends, of any length up to 70, go in at once, as a crossover
  // loosens them; a give back ends a run.
  std::vector<std::uint32_t> run;
  const auto append_run = [&loose, &run] {
    loose.AppendAll(run.data(), run.size());
    run.clear();
  };
  for (int round = 0; round < 3; ++round) {
    for (Item* item : outside) {
      if (std::uniform_int_distribution<int>(0, 39)(gen) == 0) {
        append_run();
        loose.GiveBack(IdOf(item));
        model::InsertBySize(plain, item);
      } else {
        run.push_back(IdOf(item));
        model::AppendBySize(plain, item);
        if (run.size() == 70) append_run();
      }
    }
    append_run();
    ASSERT_EQ(loose.items(), plain);
    // Take a fifth of them from their rungs' fronts, and lay out again.
    outside.clear();
    while (plain.size() > 4800) {
      const LooseItems::Rung rung = loose.FirstRung();
      ASSERT_EQ(loose.Take(rung), IdOf(plain[0]));
      outside.push_back(plain[0]);
      plain.erase(plain.begin());
    }
    ASSERT_EQ(loose.items(), plain);
    std::shuffle(outside.begin(), outside.end(), gen);
    if (round == 1) {
      loose.clear();
      plain.clear();
      outside = AllItems(store);
    }
  }
}

}  // namespace
