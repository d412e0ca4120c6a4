// SPDX-License-Identifier: GPL-3.0-or-later
#include "engines/item_sizes.h"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "engines/ga_test_support.h"

namespace {

// Every item's size by its id: equal sizes share a rank, sizes an ulp apart
// do not, and the ranks go from the largest size down.
TEST(ItemSizeTableTest, GivesEveryItemsSizeByItsRank) {
  const double above_five = std::nextafter(5.0, 6.0);
  Items items({{"a", 5},
               {"b", 1.5},
               {"c", 5},
               {"d", 9},
               {"e", 1.5},
               {"f", above_five},
               {"g", 0.25}});
  const ItemSizeTable table(items.all());
  EXPECT_EQ(table.by_rank(),
            (std::vector<double>{9, above_five, 5, 1.5, 0.25}));
  const ItemSizes sizes = table.sizes();
  for (const Item* item : items.all()) {
    EXPECT_EQ(sizes[IdOf(item)], item->size) << item->name;
    EXPECT_EQ(table.item(IdOf(item)), item) << item->name;
  }
  EXPECT_EQ(table.rank(IdOf(items["a"])), table.rank(IdOf(items["c"])));
  EXPECT_EQ(table.ids(), items.all().size());
}

TEST(ItemSizeTableTest, KnowsTheSmallestSizes) {
  Items items({{"a", 4}, {"b", 1.5}, {"c", 9}});
  const ItemSizeTable table(items.all());
  EXPECT_EQ(table.smallest(), 1.5);
  EXPECT_EQ(table.smallest_pair(), 3);
  EXPECT_EQ(table.smallest_triple(), 4.5);
  EXPECT_EQ(ItemSizeTable({}).smallest(), 0);
}

}  // namespace
