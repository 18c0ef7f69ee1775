// What every field of either layout shares: right alignment, and the whole-field fills
// that stand in for a value that cannot be written with digits.
#pragma once

#include <cmath>
#include <cstddef>
#include <string>
#include <string_view>

namespace textio::detail {

// The text right-aligned in a field of the given width; the caller has made sure it fits.
inline std::string right_aligned(std::string_view text, std::size_t width) {
  std::string field(width - text.size(), ' ');
  field += text;
  return field;
}

// A real without digits fills its field: plus or minus signs for an infinity, question
// marks for a value that is not a number. Zero when the real has digits.
inline char non_finite_fill(double value) {
  if (std::isnan(value)) return '?';
  if (std::isinf(value)) return value > 0 ? '+' : '-';
  return 0;
}

// Asterisks across the whole field: the value does not fit.
inline std::string overflow_fill(std::size_t width) { return std::string(width, '*'); }

}  // namespace textio::detail
