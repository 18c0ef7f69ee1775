// Destinations for the readers under fuzzing, every byte preset to a pattern that no
// reader writes by chance, with guard space on both sides. Afterwards a target checks
// that the guards still hold the pattern (nothing was written outside the room) and that
// the elements a reader should have left alone still do. The checks do not rely on
// AddressSanitizer: libpvm3 writes the unpacked items and is not instrumented.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <span>
#include <type_traits>
#include <vector>

namespace fuzz {

inline constexpr unsigned char untouched_byte = 0xA5;
inline constexpr std::size_t guard_bytes = 256;

inline bool holds_pattern(const void* first, std::size_t bytes) {
  const auto* p = static_cast<const unsigned char*>(first);
  return std::all_of(p, p + bytes, [](unsigned char b) { return b == untouched_byte; });
}

// A destination the reader takes by reference, of a fixed type (an array of the module).
template <class T>
struct fenced {
  static_assert(std::is_trivially_copyable_v<T>);
  std::array<unsigned char, guard_bytes> before;
  T value;
  std::array<unsigned char, guard_bytes> after;

  fenced() { std::memset(static_cast<void*>(this), untouched_byte, sizeof *this); }
  bool guards_hold() const {
    return holds_pattern(before.data(), before.size()) && holds_pattern(after.data(), after.size());
  }
};

// A destination of `room` elements the reader takes as a span or view.
template <class T>
class guarded {
  static_assert(std::is_trivially_copyable_v<T>);
  static constexpr std::size_t guard_cells = (guard_bytes + sizeof(T) - 1) / sizeof(T);

 public:
  explicit guarded(std::size_t room) : room_(room), cells_(room + 2 * guard_cells) {
    std::memset(static_cast<void*>(cells_.data()), untouched_byte, cells_.size() * sizeof(T));
  }

  std::span<T> room() { return std::span<T>(cells_).subspan(guard_cells, room_); }
  std::size_t room_size() const { return room_; }

  bool guards_hold() const {
    return holds_pattern(cells_.data(), guard_cells * sizeof(T)) &&
           holds_pattern(cells_.data() + guard_cells + room_, guard_cells * sizeof(T));
  }

  // True when every element of the room for which written(i) is false, i 0-based, still
  // holds the pattern.
  template <class Written>
  bool only_written(Written&& written) const {
    for (std::size_t i = 0; i < room_; ++i) {
      if (!written(i) && !holds_pattern(&cells_[guard_cells + i], sizeof(T))) return false;
    }
    return true;
  }

 private:
  std::size_t room_;
  std::vector<T> cells_;
};

}  // namespace fuzz
