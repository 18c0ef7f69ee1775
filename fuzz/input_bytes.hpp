// The bytes of one fuzz input, taken from the front: first the few bytes that choose what
// to do, then the rest as the text or message under test.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace fuzz {

class input_bytes {
 public:
  input_bytes(const std::uint8_t* data, std::size_t size) : left_(data, size) {}

  // The next byte; 0 once the input is used up, so that every input means something.
  std::uint8_t choice() {
    if (left_.empty()) return 0;
    const std::uint8_t byte = left_.front();
    left_ = left_.subspan(1);
    return byte;
  }

  template <class T, std::size_t N>
  const T& pick(const std::array<T, N>& options) {
    return options[choice() % N];
  }

  std::span<const std::uint8_t> rest() const { return left_; }

 private:
  std::span<const std::uint8_t> left_;
};

}  // namespace fuzz
