#include "communicate/hostutil/getcompname.hpp"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

namespace communicate {

namespace {

hostname_source current_source = ::gethostname;

// Host names are far shorter than this; a wider field simply offers less than its width.
constexpr std::size_t max_room = 256;

// The name the source leaves in `room`, or "error" when it failed or left no terminator
// (a name that fills the room or more).
std::string_view host_name_or_error(char* room, std::size_t size) {
  constexpr std::string_view fallback = "error";
  if (current_source(room, size) != 0) return fallback;
  const char* end = std::find(room, room + size, '\0');
  if (end == room + size) return fallback;
  return {room, static_cast<std::size_t>(end - room)};
}

}  // namespace

void getcompname(char* field, std::int32_t width) {
  if (width <= 0) return;
  const auto field_width = static_cast<std::size_t>(width);
  std::fill_n(field, field_width, ' ');
  std::array<char, max_room> room{};
  const std::string_view name = host_name_or_error(room.data(), std::min(field_width, max_room));
  std::copy_n(name.begin(), std::min(name.size(), field_width), field);
}

hostname_source set_hostname_source(hostname_source source) {
  return std::exchange(current_source, source);
}

}  // namespace communicate
