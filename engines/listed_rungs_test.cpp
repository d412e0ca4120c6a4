// SPDX-License-Identifier: GPL-3.0-or-later
#include "engines/listed_rungs.h"

#include <cstddef>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

namespace {

// The bisection lands on the first fitting size for every length and every
// place of the turn, ties on either side of it included, and on the end
// when nothing fits.
TEST(FirstFittingTest, FindsTheTurnAtEveryPlace) {
  for (std::size_t count = 0; count <= 70; ++count) {
    std::vector<double> sizes(count);
    for (std::size_t k = 0; k < count; ++k) sizes[k] = 100.0 - k / 3;
    for (std::size_t turn = 0; turn <= count; ++turn) {
      // Fits from the turn on; with ties only where the sizes allow it.
      const double limit = turn < count ? sizes[turn] : -1;
      const bool tied = turn > 0 && turn < count && sizes[turn - 1] == limit;
      if (tied) continue;
      EXPECT_EQ(FirstFitting(sizes.data(), count,
                             [limit](double f) { return f <= limit; }),
                turn)
          << "count " << count << ", turn " << turn;
    }
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(
        FirstFitting(sizes.data(), count, [nan](double f) { return nan >= f; }),
        count);
  }
}

// Rungs 0..k-1 of size 100 - rung, in a set as the loose items keep them.
struct HeldRungs {
  explicit HeldRungs(std::size_t bound) : set(bound) {
    for (std::size_t r = 0; r < bound; ++r) sizes.push_back(100.0 - r);
  }
  RungSet set;
  std::vector<double> sizes;
  std::size_t held = 0;

  void Hold(ListedRungs& list, ListedRungs::Rung rung) {
    set.Insert(rung);
    list.Held(rung, sizes[rung], ++held);
  }
  void Empty(ListedRungs& list, ListedRungs::Rung rung) {
    set.Erase(rung);
    list.Emptied(rung, --held, set, sizes.data());
  }
};

// The rungs held, in order with their sizes, as long as they are listed.
void ExpectListed(const ListedRungs& list, const HeldRungs& held) {
  ASSERT_TRUE(list.listed());
  std::vector<ListedRungs::Rung> expected;
  for (auto r = held.set.First(); r != RungSet::kNone;
       r = held.set.FindFrom(r + 1)) {
    expected.push_back(r);
  }
  ASSERT_EQ(list.size(), expected.size());
  for (std::size_t i = 0; i < list.size(); ++i) {
    EXPECT_EQ(list[i], expected[i]);
    EXPECT_EQ(list.size_at(i), held.sizes[expected[i]]);
  }
}

// Listed in order up to the limit; dropped past it; listed again only once
// down to half of it, so that changes back and forth at the limit do not
// list and drop each time.
TEST(ListedRungsTest, DropsPastTheLimitAndListsAgainAtHalf) {
  ListedRungs list(4);
  HeldRungs held(16);
  for (ListedRungs::Rung r : {5, 1, 9, 3}) held.Hold(list, r);
  ExpectListed(list, held);
  held.Hold(list, 7);
  EXPECT_FALSE(list.listed());
  EXPECT_EQ(list.size(), 0u);
  held.Empty(list, 9);  // 4 held: at the limit, not yet half.
  held.Empty(list, 1);  // 3.
  EXPECT_FALSE(list.listed());
  held.Empty(list, 5);  // 2: half the limit.
  ExpectListed(list, held);
  held.Hold(list, 0);
  ExpectListed(list, held);
  // A bin's worth at once: dropped, then listed again within the limit.
  list.Drop();
  held.Hold(list, 12);
  EXPECT_FALSE(list.listed());
  list.Relist(held.held, held.set, held.sizes.data());
  ExpectListed(list, held);
  list.Clear();
  EXPECT_TRUE(list.listed());
  EXPECT_EQ(list.size(), 0u);
}

}  // namespace
