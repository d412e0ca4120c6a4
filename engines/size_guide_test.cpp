// SPDX-License-Identifier: GPL-3.0-or-later
#include "engines/size_guide.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>
#include <random>
#include <vector>

#include <gtest/gtest.h>

namespace {

// The span's promise, and how narrow it is, for sizes asked about between,
// on and beyond the sizes.
void CheckSpans(const std::vector<double>& falling, std::mt19937& gen,
                double mean_width_at_most) {
  const SizeGuide guide(falling);
  std::vector<double> asked(falling);
  asked.push_back(0);
  asked.push_back(falling.front() * 2 + 1);
  asked.push_back(falling.back() / 2);
  for (int k = 0; k < 2000; ++k) {
    asked.push_back(
        std::uniform_real_distribution<double>(0, falling.front() * 1.1)(gen));
  }
  double widths = 0;
  for (double size : asked) {
    const SizeGuide::Span span = guide.Around(size);
    ASSERT_LE(span.from, span.to);
    ASSERT_LE(span.to, falling.size());
    for (std::size_t p = 0; p < span.from; ++p) ASSERT_GT(falling[p], size);
    for (std::size_t p = span.to; p < falling.size(); ++p) {
      ASSERT_LT(falling[p], size);
    }
    widths += static_cast<double>(span.to - span.from);
  }
  EXPECT_LE(widths / static_cast<double>(asked.size()), mean_width_at_most);
}

std::vector<double> Falling(std::vector<double> sizes) {
  std::stable_sort(sizes.begin(), sizes.end(), std::greater<double>());
  return sizes;
}

TEST(SizeGuideTest, SpansHoldTheSizesThatShareLeadingBits) {
  std::mt19937 gen(3);
  // Sizes of files: spread over many scales, and some equal.
  std::vector<double> files;
  for (int k = 0; k < 5000; ++k) {
    files.push_back(std::floor(
        std::exp(std::uniform_real_distribution<double>(0, 25)(gen))));
  }
  CheckSpans(Falling(files), gen, 8);
  // Sizes in a narrow band, all different.
  std::vector<double> band;
  for (int k = 0; k < 5000; ++k) {
    band.push_back(
        std::uniform_int_distribution<long>(100000000, 700000000)(gen));
  }
  CheckSpans(Falling(band), gen, 4);
  // A few sizes, zero among them; and one size.
  CheckSpans({9, 9, 4, 1, 0.5, 0, 0}, gen, 7);
  CheckSpans({3}, gen, 1);
}

TEST(SizeGuideTest, AnEmptyGuideGivesAnEmptySpan) {
  const SizeGuide guide(std::vector<double>{});
  EXPECT_EQ(guide.Around(5).from, 0u);
  EXPECT_EQ(guide.Around(5).to, 0u);
}

}  // namespace
