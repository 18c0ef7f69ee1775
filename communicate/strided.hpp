// A view of every stride-th element of an array: the form in which array sections reach
// the generic packers. PVM packs and unpacks with a stride of its own, so a section
// travels straight from and into its elements, without a contiguous copy.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <ranges>
#include <span>
#include <type_traits>

namespace communicate {

template <class T>
struct strided {
  T* first = nullptr;        // the view's element 1
  std::int32_t count = 0;    // elements in the view
  std::int32_t stride = 1;   // distance in memory between consecutive elements, >= 1

  strided(T* first_element, std::int32_t elements, std::int32_t step = 1)
      : first(first_element), count(elements), stride(step) {}

  // A whole array (std::array, std::vector, std::span, ...) as a contiguous view.
  template <class R>
    requires std::ranges::contiguous_range<R> && std::ranges::sized_range<R> &&
             std::convertible_to<std::remove_reference_t<std::ranges::range_reference_t<R>> (*)[],
                                 T (*)[]>
  strided(R&& array)  // NOLINT: an array converts to its whole view, as it does to a span
      : first(std::ranges::data(array)), count(static_cast<std::int32_t>(std::ranges::size(array))) {}

  // A const view of a mutable one.
  template <class U>
    requires std::convertible_to<U (*)[], T (*)[]> && (!std::is_same_v<U, T>)
  strided(const strided<U>& other)  // NOLINT: as span<T> converts to span<const T>
      : first(other.first), count(other.count), stride(other.stride) {}
};

// The section of `array` that starts at 0-based `from` and takes every `step`-th element
// up to the end: every(a, 2, 1) is a(2), a(4), ... in 1-based terms.
template <class T>
strided<T> every(std::span<T> array, std::int32_t step, std::size_t from = 0) {
  if (from >= array.size() || step < 1) return strided<T>(array.data(), 0, step < 1 ? 1 : step);
  const auto left = array.size() - from;
  const auto elements = (left + static_cast<std::size_t>(step) - 1) / static_cast<std::size_t>(step);
  return strided<T>(array.data() + from, static_cast<std::int32_t>(elements), step);
}

}  // namespace communicate
