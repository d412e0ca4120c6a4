// SPDX-License-Identifier: GPL-3.0-or-later
// Where a size falls among many sizes in falling order, to within the few
// that share its leading bits. The bits of a positive double, read as an
// unsigned number, rise with its value, so the leading bits of the sizes
// fall along the order too, and a table by those bits gives the span of
// places that share them. Enough bits are kept for about two table entries a
// size, so a span holds a few sizes whatever their scale.
//
// A search by a test of sizes asks for the span of a size near where the
// test turns, checks the two sizes around the span, and bisects the span
// alone: a few reads in place of a bisection of every size, which at some
// hundred thousand sizes waits on memory at nearly every step.
#ifndef QUARRIMEL_ENGINES_SIZE_GUIDE_H_
#define QUARRIMEL_ENGINES_SIZE_GUIDE_H_

#include <cstddef>
#include <cstdint>
#include <vector>

class SizeGuide {
 public:
  // The places [from, to): sizes before `from` are larger than the size
  // asked about, sizes from `to` on smaller.
  struct Span {
    std::size_t from;
    std::size_t to;
  };

  SizeGuide() = default;
  // REQUIRES: `falling` never rises and holds no NaN.
  explicit SizeGuide(const std::vector<double>& falling);

  Span Around(double size) const;

 private:
  std::uint64_t Key(double size) const;

  unsigned shift_ = 0;      // Trailing bits dropped.
  std::uint64_t low_ = 0;   // The key of the smallest size.
  std::uint64_t high_ = 0;  // The key of the largest size.
  // Per key k from low_ to high_ + 1: the first place whose key is below k.
  std::vector<std::uint32_t> below_;
};

#endif  // QUARRIMEL_ENGINES_SIZE_GUIDE_H_
