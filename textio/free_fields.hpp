// The fixed-width fields in which a free-format line writes its numbers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace textio::detail {

inline constexpr std::size_t free_integer_width = 11;
inline constexpr std::size_t free_real_width = 23;

std::string free_integer_field(std::int32_t value);
std::string free_real_field(double value);

}  // namespace textio::detail
