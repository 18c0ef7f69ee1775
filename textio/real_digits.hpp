// Correctly rounded decimal digits of a real, kept apart from any layout: the line
// layouts decide where digits, point, sign and exponent go; these routines only decide
// which digits there are. The rounding is the standard library's (to nearest).
#pragma once

#include <string>

namespace textio::detail {

// A value rounded to a number of significant digits: d1.d2d3... times 10^exponent.
// The exponent is the one after rounding, so a mantissa that rounds up to 10 has already
// become 1 with the exponent raised by one. Zero gives all zeros and exponent 0.
struct significant_digits {
  std::string digits;
  int exponent = 0;
};

// A value rounded to a number of decimals: integer digits (at least one, "0" below 1)
// and exactly the decimals asked for.
struct fixed_digits {
  std::string integer;
  std::string fraction;
  bool all_zero() const;
};

// Both take a finite, non-negative magnitude; count is at least 1, decimals at least 0.
significant_digits round_significant(double magnitude, int count);
fixed_digits round_fixed(double magnitude, int decimals);

}  // namespace textio::detail
