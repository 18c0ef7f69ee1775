#include "textio/free_fields.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>

#include "textio/field_fill.hpp"
#include "textio/real_digits.hpp"

namespace textio::detail {

namespace {

constexpr int real_digit_count = 15;     // significant digits of a real
constexpr std::size_t real_number_end = 18;  // a real's last digit stands here ...
constexpr double fixed_point_low = 0.1;      // ... when its magnitude lies in [0.1, 1e15)
constexpr double fixed_point_high = 1e15;
constexpr int exponent_digits = 3;

std::string signed_text(bool negative, std::string body) {
  return negative ? "-" + body : body;
}

// 15 digits with the point placed after the integer digits; below 1 a single zero
// comes before the point and all 15 digits follow it.
std::string fixed_point_form(const significant_digits& rounded) {
  const std::string& d = rounded.digits;
  if (rounded.exponent < 0) return "0." + d;
  const auto integer_digits = static_cast<std::size_t>(rounded.exponent) + 1;
  return d.substr(0, integer_digits) + "." + d.substr(integer_digits);
}

// d.dddddddddddddd, the letter D, the exponent's sign and three exponent digits.
std::string exponent_form(const significant_digits& rounded) {
  std::string text = rounded.digits.substr(0, 1) + "." + rounded.digits.substr(1) + "D";
  text += rounded.exponent < 0 ? '-' : '+';
  const std::string magnitude = std::to_string(std::abs(rounded.exponent));
  text += std::string(exponent_digits - std::min<std::size_t>(exponent_digits, magnitude.size()), '0');
  return text + magnitude;
}

}  // namespace

std::string free_integer_field(std::int32_t value) {
  char digits[free_integer_width + 1];
  auto [end, error] = std::to_chars(digits, digits + sizeof digits, value);
  (void)error;  // an int32 always fits: ten digits and a sign
  return right_aligned(std::string_view(digits, static_cast<std::size_t>(end - digits)), free_integer_width);
}

std::string free_real_field(double value) {
  if (char fill = non_finite_fill(value)) return std::string(free_real_width, fill);
  const double magnitude = std::fabs(value);
  const significant_digits rounded = round_significant(magnitude, real_digit_count);
  const bool negative = value < 0;  // negative zero is written as zero
  // The range is judged on the value as it is, not as rounded. A value just below 1e15
  // that rounds up to it has sixteen integer digits, more than the fifteen the fixed
  // form holds, so it takes the exponent form as 1e15 itself does.
  const bool fixed_point = magnitude >= fixed_point_low && magnitude < fixed_point_high &&
                           rounded.exponent < real_digit_count;
  if (!fixed_point) return right_aligned(signed_text(negative, exponent_form(rounded)), free_real_width);
  std::string field = right_aligned(signed_text(negative, fixed_point_form(rounded)), real_number_end);
  return field + std::string(free_real_width - real_number_end, ' ');
}

}  // namespace textio::detail
