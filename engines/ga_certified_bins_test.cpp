// SPDX-License-Identifier: GPL-3.0-or-later
#include "engines/ga_certified_bins.h"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engines/ga_test_support.h"

namespace {

// One bin and the loose items of a repair, made of items of the given sizes:
// the loose ones are appended largest first, as a repair lists them.
struct Repair {
  RandomCase store;
  std::vector<std::uint32_t> ids;  // The bin's items.
  std::uint32_t count = 0;
  double used = 0;
  double capacity;
  LooseItems loose;

  Repair(double bin_capacity, const std::vector<double>& bin,
         const std::vector<double>& loose_sizes,
         const std::vector<double>& spare_sizes = {})
      : capacity(bin_capacity), loose(Make(bin, loose_sizes, spare_sizes)) {
    for (std::size_t k = 0; k < bin.size(); ++k) {
      ids.push_back(static_cast<std::uint32_t>(k));
      used += bin[k];
    }
    count = static_cast<std::uint32_t>(ids.size());
    for (std::size_t k = 0; k < loose_sizes.size(); ++k) {
      loose.Append(static_cast<std::uint32_t>(bin.size() + k));
    }
    certified.StartRepair(capacity, loose);
  }

  std::vector<Item*> Make(const std::vector<double>& bin,
                          const std::vector<double>& loose_sizes,
                          const std::vector<double>& spare_sizes) {
    for (double size : bin) store.NewItem(size);
    for (double size : loose_sizes) store.NewItem(size);
    for (double size : spare_sizes) store.NewItem(size);
    return AllItems(store);
  }

  BinSlice slice() {
    return {ids.data(), count, used, capacity, loose.sizes(), nullptr};
  }
  bool Certify() { return certified.Certify(0, slice(), loose); }
  bool Holds() { return certified.Holds(0, loose); }
  // Gives back spare item `spare` (counted after the bin's and the loose
  // items), as a trade on another bin would, and tells the certified bins.
  void GiveBackSpare(std::size_t bin_items, std::size_t loose_items,
                     std::size_t spare) {
    loose.GiveBack(static_cast<std::uint32_t>(bin_items + loose_items + spare));
    certified.Traded(loose, loose.sizes());
  }

  CertifiedBins certified;
};

struct CertifyCase {
  const char* name;
  double capacity;
  std::vector<double> bin;
  std::vector<double> loose;  // Largest first.
  bool certified;
};

// Rooms of 0.1 in bins of 50: each outcome of each move has a narrow window,
// and the loose items fall just inside or just outside one.
const CertifyCase kCertifyCases[] = {
    {"no item in any window", 50, {40, 9.9}, {20, 5}, true},
    {"one for one fits", 50, {40, 9.9}, {20, 10}, false},
    {"one for one only larger", 50, {40, 9.9}, {20, 9.9}, true},
    {"two for one fits the pair", 50, {20, 29.9}, {49.95, 1}, false},
    {"three items, nothing fits", 50, {20, 15, 14.9}, {31, 19.4}, true},
    {"three for two beside the first", 50, {20, 15, 14.9}, {31, 18.95}, false},
    {"the first is no partner of itself", 50, {20, 15, 14.9}, {31}, true},
    {"full bin", 50, {25, 25}, {30, 26}, true},
    {"one item", 50, {49.9}, {1}, false},
    {"four items", 50, {20, 15, 10, 4.9}, {1}, false},
    {"room too wide to file", 50, {10, 5}, {1}, false},
};

TEST(CertifiedBinsTest, CertifiesOnlyBinsNoDrawCouldChange) {
  for (const CertifyCase& c : kCertifyCases) {
    SCOPED_TRACE(c.name);
    Repair repair(c.capacity, c.bin, c.loose);
    EXPECT_EQ(repair.Certify(), c.certified);
    EXPECT_EQ(repair.Holds(), c.certified);
  }
}

TEST(CertifiedBinsTest, CertificatesAreMadeWhileTheyPay) {
  Repair repair(50, {40, 9.9}, {20, 5});
  // Made and never passed over: the next repair makes none.
  ASSERT_TRUE(repair.Certify());
  repair.certified.StartRepair(50, repair.loose);
  EXPECT_FALSE(repair.Certify());
  // One repair in a few tries again; passed over often, the certificate
  // pays, and the repair after it makes them again.
  int tries = 0;
  for (int k = 0; k < 64 && tries == 0; ++k) {
    repair.certified.StartRepair(50, repair.loose);
    tries += repair.Certify();
  }
  ASSERT_EQ(tries, 1);
  for (int k = 0; k < 10; ++k) EXPECT_TRUE(repair.Holds());
  repair.certified.StartRepair(50, repair.loose);
  EXPECT_TRUE(repair.Certify());
}

TEST(CertifiedBinsTest, AnItemGivenBackIntoAWindowDropsTheCertificate) {
  // Windows: (40, 40.1] and (9.9, 10] for one for one, [49.9, 50] for two.
  Repair repair(50, {40, 9.9}, {20, 5}, {40.2, 9.8, 10});
  ASSERT_TRUE(repair.Certify());
  repair.GiveBackSpare(2, 2, 0);
  repair.GiveBackSpare(2, 2, 1);
  EXPECT_TRUE(repair.Holds());
  repair.GiveBackSpare(2, 2, 2);
  EXPECT_FALSE(repair.Holds());
}

TEST(CertifiedBinsTest, AnItemGivenBackBesideTheFirstDropsThreeForTwo) {
  // With 31 first, three for two takes a partner from 18.9 to 19.
  Repair repair(50, {20, 15, 14.9}, {31, 17}, {18.8, 18.95});
  ASSERT_TRUE(repair.Certify());
  repair.GiveBackSpare(3, 2, 0);
  EXPECT_TRUE(repair.Holds());
  repair.GiveBackSpare(3, 2, 1);
  EXPECT_FALSE(repair.Holds());
}

TEST(CertifiedBinsTest, AnotherFirstItemLooksAtThreeForTwoAgain) {
  Repair repair(50, {20, 15, 14.9}, {31, 19.7}, {30.25});
  ASSERT_TRUE(repair.Certify());
  // The first taken: 19.7 is first and has no partner.
  repair.loose.Take(repair.loose.FirstRung());
  repair.certified.Traded(repair.loose, repair.loose.sizes());
  EXPECT_TRUE(repair.Holds());
  // 30.25 comes first, outside every window of the bin's items; beside it
  // 19.7 is a partner (49.9 to 50 needs 19.65 to 19.75).
  repair.GiveBackSpare(3, 2, 0);
  EXPECT_FALSE(repair.Holds());
}

TEST(CertifiedBinsTest, ANewRepairForgetsEveryCertificate) {
  Repair repair(50, {40, 9.9}, {20, 5});
  ASSERT_TRUE(repair.Certify());
  repair.certified.StartRepair(50, repair.loose);
  EXPECT_FALSE(repair.Holds());
}

}  // namespace
