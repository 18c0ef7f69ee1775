#include "bench/snprintf_text.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace bench {

namespace {

constexpr std::size_t line_width = 80;
constexpr int significant = 15;
constexpr std::size_t real_item = 24;  // the separating blank and the 23-character field

// " " and the 23-character free-format field of one real: 15 significant digits in
// fixed point for magnitudes in [0.1, 1e15), otherwise d.dddddddddddddd D±eee.
// The buffer is larger than the item only so that the compiler can see every write fit.
using real_text = char[48];

void free_real(real_text& out, double value) {
  const double magnitude = std::fabs(value);
  if (magnitude >= 0.1 && magnitude < 1e15) {
    const int integer_digits = magnitude < 1 ? 0 : static_cast<int>(std::floor(std::log10(magnitude))) + 1;
    std::snprintf(out, sizeof out, " %18.*f     ", significant - std::max(integer_digits, 0), value);
    return;
  }
  char mantissa[32];
  const int length = std::snprintf(mantissa, sizeof mantissa, "%.*e", significant - 1, value);
  const char* e = std::strchr(mantissa, 'e');
  const int exponent = std::atoi(e + 1);
  std::snprintf(out, sizeof out, " %18.*sD%c%03d", static_cast<int>(e - mantissa), mantissa,
                exponent < 0 ? '-' : '+', std::abs(exponent));
  (void)length;
}

}  // namespace

std::string snprintf_free_line(std::string_view text, std::span<const double> reals) {
  char buffer[512];
  std::size_t used = 0;
  std::size_t line = 0;  // characters on the current line
  buffer[used++] = ' ';
  std::memcpy(buffer + used, text.data(), text.size());
  used += text.size();
  line = 1 + text.size();
  for (const double value : reals) {
    real_text field;
    free_real(field, value);
    if (line + real_item > line_width) {
      buffer[used++] = '\n';
      line = 0;
    }
    std::memcpy(buffer + used, field, real_item);
    used += real_item;
    line += real_item;
  }
  buffer[used++] = '\n';
  return std::string(buffer, used);
}

std::string snprintf_fixed(int width, int decimals, double value) {
  char field[64];
  const int length = std::snprintf(field, sizeof field, "%*.*f", width, decimals, value);
  if (length > width) return std::string(static_cast<std::size_t>(width), '*');
  return std::string(field, static_cast<std::size_t>(length));
}

std::string snprintf_scientific(int width, int decimals, double value) {
  char field[64];
  const int length = std::snprintf(field, sizeof field, "%*.*E", width, decimals, value);
  if (length > width) return std::string(static_cast<std::size_t>(width), '*');
  return std::string(field, static_cast<std::size_t>(length));
}

}  // namespace bench
