// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/size.h"

#include <cctype>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <new>
#include <string>

#include "base/params.h"
#include "cmdline/decimal.h"

namespace {

// White space as a stream in the "C" locale skips it before a number.
bool IsStreamSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' ||
         c == '\r';
}

bool IsLetter(char c) { return std::isalpha(static_cast<unsigned char>(c)); }

// b to the n-th, by repeated multiplication.
double Power(double base, int n) {
  double result = 1;
  for (int i = 0; i < n; ++i) result *= base;
  return result;
}

// 1, 2, 3, 4 for the unit letters k, m, g, t in either case; 0 otherwise.
int UnitPower(char letter) {
  switch (std::tolower(static_cast<unsigned char>(letter))) {
    case 'k':
      return 1;
    case 'm':
      return 2;
    case 'g':
      return 3;
    case 't':
      return 4;
    default:
      return 0;
  }
}

// The unit letter is the first of the letters that end the text, looked for
// no further left than position 1 (position 0 holds the number). "10k5" gives
// 'k': the last character need not be a letter itself.
char UnitLetter(const std::string& text) {
  std::size_t pos = text.size() - 1;
  while (pos >= 2 && IsLetter(text[pos - 1])) --pos;
  return text[pos];
}

// Appends `value` as printf prints it with `format` (one conversion, with a
// `*` precision). Sizes are formatted per printed item and per summary line,
// so no stream is made for each: printf writes what a stream in the "C"
// locale writes, as that is how the standard streams print numbers, and the
// program never leaves the "C" locale.
void AppendPrinted(std::string& text, const char* format, int precision,
                   double value) {
  char buffer[64];
  const int length =
      std::snprintf(buffer, sizeof buffer, format, precision, value);
  // Printing a double fails only when its text cannot be had.
  if (length < 0) throw std::bad_alloc();
  const std::size_t count = static_cast<std::size_t>(length);
  if (count < sizeof buffer) {
    text.append(buffer, count);
    return;
  }
  // Fixed notation of a large size runs to hundreds of digits.
  std::string longer(count + 1, '\0');
  std::snprintf(&longer[0], longer.size(), format, precision, value);
  text.append(longer, 0, count);
}

// Appends `size` in the largest unit it reaches ("1.50KiB"), or in bytes.
// Only the choice of the unit looks at the magnitude; the sign is kept.
void AppendScaled(std::string& text, const Params& params, double size) {
  constexpr char kPrefixes[] = "KMGT";
  const double base = params.unit_base;
  const double magnitude = std::fabs(size);
  for (int power = 4; power >= 1; --power) {
    const double factor = Power(base, power);
    if (magnitude >= factor) {
      AppendPrinted(text, "%.*f", 2, size / factor);
      text += kPrefixes[power - 1];
      if (params.unit_infix != '\0') text += params.unit_infix;
      text += 'B';
      return;
    }
  }
  AppendPrinted(text, "%.*f", 0, size);
  text += "Bytes";
}

}  // namespace

bool ParseNumber(const std::string& text, double& value) {
  const char* begin = text.data();
  const char* end = begin + text.size();
  while (begin != end && IsStreamSpace(*begin)) ++begin;
  return CmdLine::ReadDecimal(begin, end, value);
}

bool ParseSize(const Params& params, const std::string& text, double& value) {
  if (text.empty() || !ParseNumber(text, value)) return false;
  char unit = UnitLetter(text);
  // The factor is formed first, then applied, so rounding is that of
  // value * (b * b * ...), the same for every caller.
  if (IsLetter(unit)) value *= Power(params.unit_base, UnitPower(unit));
  return true;
}

std::string FormatSize(const Params& params, double size) {
  std::string text;
  if (params.plain_numbers) {
    AppendPrinted(text, "%.*g", 16, size);
    return text;
  }
  AppendScaled(text, params, size);
  if (params.show_bytes) {
    text += " (";
    AppendPrinted(text, "%.*f", 0, size);
    text += ')';
  }
  return text;
}
