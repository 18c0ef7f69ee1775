// A text the user gave, quoted for a one-line message: at most quoted_prefix characters
// of it, bytes that a terminal would act on shown as escapes, and a mark when cut.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace driver {

inline constexpr std::size_t quoted_prefix = 40;

std::string quote_for_line(std::string_view text);

}  // namespace driver
