// A blank-padded text of fixed width. Names, host names and paths travel through the
// module in this form; trailing blanks never count, neither when comparing nor when
// measuring.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "communicate/limits.hpp"

namespace communicate {

// Length of a text without its trailing blanks.
inline std::size_t trimmed_length(std::string_view s) {
  std::size_t n = s.size();
  while (n > 0 && s[n - 1] == ' ') --n;
  return n;
}

inline std::string_view trimmed(std::string_view s) { return s.substr(0, trimmed_length(s)); }

// Two blank-padded texts are equal when they agree up to trailing blanks (case counts).
inline bool same_text(std::string_view a, std::string_view b) { return trimmed(a) == trimmed(b); }

template <std::size_t N>
class fixed_text {
 public:
  fixed_text() { chars_.fill(' '); }
  fixed_text(std::string_view s) { assign(s); }  // NOLINT: texts convert as assignment does
  fixed_text(const char* s) : fixed_text(std::string_view(s)) {}

  // Cut to N characters when longer, padded with blanks when shorter.
  void assign(std::string_view s) {
    chars_.fill(' ');
    std::copy_n(s.begin(), std::min(s.size(), N), chars_.begin());
  }

  static constexpr std::size_t width() { return N; }
  std::string_view view() const { return {chars_.data(), N}; }  // all N characters
  std::string_view trimmed() const { return communicate::trimmed(view()); }
  std::string str() const { return std::string(trimmed()); }
  std::size_t length() const { return trimmed_length(view()); }
  char* data() { return chars_.data(); }
  const char* data() const { return chars_.data(); }
  char& operator[](std::size_t i) { return chars_[i]; }
  char operator[](std::size_t i) const { return chars_[i]; }

  friend bool operator==(const fixed_text& a, std::string_view b) { return same_text(a.view(), b); }
  template <std::size_t M>
  friend bool operator==(const fixed_text& a, const fixed_text<M>& b) {
    return same_text(a.view(), b.view());
  }

 private:
  std::array<char, N> chars_;
};

using name_text = fixed_text<name_width>;

}  // namespace communicate
