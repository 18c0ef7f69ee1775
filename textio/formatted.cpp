// Formatted lines: each field laid out by its own descriptor, one after the other,
// nothing before, between or after them.

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <string>
#include <string_view>

#include "textio/field_fill.hpp"
#include "textio/real_digits.hpp"
#include "textio/textio.hpp"

namespace textio {

namespace {

constexpr int short_exponent_limit = 99;  // beyond it the exponent takes three digits and no letter

// The number right-aligned in the field, or asterisks across it when it is too wide.
std::string fitted(std::string_view number, std::size_t width) {
  return number.size() > width ? detail::overflow_fill(width) : detail::right_aligned(number, width);
}

std::size_t width_of(const field& f) { return static_cast<std::size_t>(std::max(0, f.width)); }
int decimals_of(const field& f) { return std::max(0, f.decimals); }

// Iw
std::string integer_field(const field& f) {
  char digits[16];
  auto [end, error] = std::to_chars(digits, digits + sizeof digits, f.integer);
  (void)error;  // an int32 always fits: ten digits and a sign
  return fitted(std::string_view(digits, static_cast<std::size_t>(end - digits)), width_of(f));
}

// Fw.d: a negative value that rounds to zero loses its sign, so no "-0.00".
std::string fixed_field(const field& f) {
  if (char fill = detail::non_finite_fill(f.real)) return std::string(width_of(f), fill);
  const detail::fixed_digits rounded = detail::round_fixed(std::fabs(f.real), decimals_of(f));
  std::string number = f.real < 0 && !rounded.all_zero() ? "-" : "";
  number += rounded.integer + "." + rounded.fraction;
  return fitted(number, width_of(f));
}

// The exponent of 1PEw.d: E, sign and two digits, or sign and three digits when two
// are not enough.
std::string exponent_part(int exponent) {
  const int magnitude = std::abs(exponent);
  const bool short_form = magnitude <= short_exponent_limit;
  std::string digits = std::to_string(magnitude);
  const std::size_t digit_count = short_form ? 2 : 3;
  digits.insert(0, digit_count - std::min(digit_count, digits.size()), '0');
  return std::string(short_form ? "E" : "") + (exponent < 0 ? '-' : '+') + digits;
}

// 1PEw.d: one digit before the point, non-zero unless the value is zero.
std::string scientific_field(const field& f) {
  if (char fill = detail::non_finite_fill(f.real)) return std::string(width_of(f), fill);
  const double magnitude = std::fabs(f.real);
  const detail::significant_digits rounded = detail::round_significant(magnitude, decimals_of(f) + 1);
  std::string number = f.real < 0 ? "-" : "";  // negative zero is written as zero
  number += rounded.digits.substr(0, 1) + "." + rounded.digits.substr(1);
  number += exponent_part(rounded.exponent);
  return fitted(number, width_of(f));
}

std::string field_text(const field& f) {
  switch (f.what) {
    case field::kind::text:
      return std::string(f.text);
    case field::kind::blanks:
      return std::string(width_of(f), ' ');
    case field::kind::integer:
      return integer_field(f);
    case field::kind::fixed:
      return fixed_field(f);
    case field::kind::scientific:
      return scientific_field(f);
  }
  return {};
}

}  // namespace

std::string formatted(std::span<const field> fields) {
  std::string line;
  for (const field& f : fields) line += field_text(f);
  return line;
}

}  // namespace textio
