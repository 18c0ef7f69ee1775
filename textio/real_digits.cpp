#include "textio/real_digits.hpp"

#include <charconv>
#include <string_view>
#include <system_error>

namespace textio::detail {

namespace {

// Room for the longest fixed-point form of a double (309 integer digits), a point,
// the sign and an exponent, besides the digits the caller asks for.
constexpr int digit_room = 330;

std::string to_text(double magnitude, std::chars_format how, int precision) {
  std::string text(static_cast<std::size_t>(precision) + digit_room, '\0');
  auto [end, error] = std::to_chars(text.data(), text.data() + text.size(), magnitude, how, precision);
  text.resize(error == std::errc{} ? static_cast<std::size_t>(end - text.data()) : 0);
  return text;
}

}  // namespace

bool fixed_digits::all_zero() const {
  return integer.find_first_not_of('0') == std::string::npos &&
         fraction.find_first_not_of('0') == std::string::npos;
}

significant_digits round_significant(double magnitude, int count) {
  // Scientific form: d.ddd...e±xx, the exponent already adjusted for any carry.
  const std::string text = to_text(magnitude, std::chars_format::scientific, count - 1);
  const std::size_t e = text.find('e');
  significant_digits result;
  result.digits.reserve(static_cast<std::size_t>(count));
  for (std::size_t i = 0; i < e; ++i) {
    if (text[i] != '.') result.digits += text[i];
  }
  std::string_view exponent(text.data() + e + 1, text.size() - e - 1);
  if (!exponent.empty() && exponent.front() == '+') exponent.remove_prefix(1);
  std::from_chars(exponent.data(), exponent.data() + exponent.size(), result.exponent);
  return result;
}

fixed_digits round_fixed(double magnitude, int decimals) {
  const std::string text = to_text(magnitude, std::chars_format::fixed, decimals);
  const std::size_t point = text.find('.');
  if (point == std::string::npos) return {text, {}};
  return {text.substr(0, point), text.substr(point + 1)};
}

}  // namespace textio::detail
