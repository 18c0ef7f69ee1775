// Pieces of expected lines, written from the layout rules of the system's free-format
// and formatted lines with the C library's own formatting, independently of the code
// under test.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace master_test {

// A text blank-padded (or cut) to a field width; names travel in 30-character fields.
inline std::string padded(std::string_view text, std::size_t width = 30) {
  std::string out(text.substr(0, width));
  out.resize(width, ' ');
  return out;
}

// A free-format integer item: its separating blank, then 11 characters right-aligned.
inline std::string int_item(long value) {
  char room[32];
  std::snprintf(room, sizeof room, " %11ld", value);
  return room;
}

// printf-style formatting for formatted-line fields (Iw, Fw.d, Ew.d).
template <class... Args>
std::string format(const char* pattern, Args... args) {
  char room[256];
  std::snprintf(room, sizeof room, pattern, args...);
  return room;
}

// The lines of a text, each without its '\n'.
inline std::vector<std::string> lines_of(std::string_view text) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    lines.emplace_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

// How many lines of a text hold the piece.
inline int lines_holding(std::string_view text, std::string_view piece) {
  int holding = 0;
  for (const std::string& line : lines_of(text)) holding += line.find(piece) != std::string::npos ? 1 : 0;
  return holding;
}

}  // namespace master_test
