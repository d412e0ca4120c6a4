// SPDX-License-Identifier: GPL-3.0-or-later
#include "engines/size_guide.h"

#include <cstring>

namespace {

std::uint64_t BitsOf(double size) {
  std::uint64_t bits;
  std::memcpy(&bits, &size, sizeof bits);
  return bits;
}

}  // namespace

SizeGuide::SizeGuide(const std::vector<double>& falling) {
  if (falling.empty()) return;
  const std::uint64_t most = 2 * static_cast<std::uint64_t>(falling.size());
  while (Key(falling.front()) - Key(falling.back()) > most) ++shift_;
  low_ = Key(falling.back());
  high_ = Key(falling.front());
  below_.assign(high_ - low_ + 2, static_cast<std::uint32_t>(falling.size()));
  // Keys fall along the places: place p is the first below every key from
  // its own key + 1 up to the key of the place before it.
  std::uint64_t filled = high_ - low_ + 2;  // Entries from here on are set.
  for (std::size_t place = 0; place < falling.size(); ++place) {
    const std::uint64_t above = Key(falling[place]) - low_ + 1;
    for (; filled > above; --filled) {
      below_[filled - 1] = static_cast<std::uint32_t>(place);
    }
  }
}

std::uint64_t SizeGuide::Key(double size) const {
  // Zero, negative sizes and NaN all get the lowest key: the guide only
  // guesses, and a search checks its guess.
  return size > 0 ? BitsOf(size) >> shift_ : 0;
}

SizeGuide::Span SizeGuide::Around(double size) const {
  const std::uint64_t key = Key(size);
  if (below_.empty() || key > high_) return {0, 0};
  const std::size_t count = below_[0];  // No key is below the lowest.
  if (key < low_) return {count, count};
  return {below_[key - low_ + 1], below_[key - low_]};
}
