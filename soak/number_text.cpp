#include "soak/number_text.hpp"

#include <array>
#include <charconv>

namespace soak {

std::string real_text(double value) {
  std::array<char, 32> digits{};  // the longest shortest form of a double has 24 characters
  const auto result = std::to_chars(digits.data(), digits.data() + digits.size(), value);
  return std::string(digits.data(), result.ptr);
}

}  // namespace soak
