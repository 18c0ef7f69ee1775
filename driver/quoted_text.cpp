/*
 * Quotes user text for a one-line message: up to quoted_prefix bytes go through append_escaped one
 * at a time, and a longer text gets a note with its full length.
 */
#include "driver/quoted_text.hpp"

#include <array>

namespace driver {

namespace {

void append_escaped(std::string& out, unsigned char byte) {
  constexpr std::array<char, 16> hex{'0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'a', 'b', 'c', 'd', 'e', 'f'};
  if (byte == 0) {
    out += "\\0";
  } else if (byte == '\\' || byte == '"') {
    out += '\\';
    out += static_cast<char>(byte);
  } else if (byte < 0x20 || byte >= 0x7f) {
    out += "\\x";
    out += hex[byte >> 4];
    out += hex[byte & 0xf];
  } else {
    out += static_cast<char>(byte);
  }
}

}  // namespace

std::string quote_for_line(std::string_view text) {
  std::string out = "\"";
  const std::string_view shown = text.substr(0, quoted_prefix);
  for (char c : shown) append_escaped(out, static_cast<unsigned char>(c));
  out += '"';
  if (shown.size() < text.size()) out += " (cut from " + std::to_string(text.size()) + " characters)";
  return out;
}

}  // namespace driver
