// The generic unpackers, each with a destination of a shape chosen by the input: single
// items, one character into texts of several lengths (none among them), and counted
// fields into views of several sizes and strides, as array sections reach them.
#include <array>
#include <cstdint>

#include "communicate/generic_pack.hpp"
#include "communicate/limits.hpp"
#include "communicate/strided.hpp"
#include "fuzz/guarded.hpp"
#include "fuzz/invariant.hpp"
#include "fuzz/reading.hpp"

namespace fuzz {

namespace {

// The zero length makes a text with no room at all, so guards_hold then checks only the guard
// cells on either side and only_written has nothing to check.
constexpr std::array<std::size_t, 4> text_lengths{1, communicate::name_width, communicate::path_width, 0};
// Counts run from an empty view through one of exactly task_slots elements.
constexpr std::array<std::int32_t, 5> view_counts{0, 1, 5, communicate::task_slots, 20};
// The largest count is max_reals, the most reals a view can be asked to hold.
constexpr std::array<std::int32_t, 5> real_view_counts{0, 1, 2, 20, communicate::max_reals};
// A stride above 1 leaves cells between the view's elements that must keep the pattern.
constexpr std::array<std::int32_t, 3> strides{1, 2, 3};

template <class T>
class single final : public reading {
 public:
  void read() override {
    if constexpr (std::is_same_v<T, double>) {
      communicate::upk_r1(item_.value);
    } else {
      communicate::upk_i1(item_.value);
    }
  }
  // The guards are checked whether or not the read completed: a read that fails must not write
  // outside its item either.
  void check(bool) const override { expect(item_.guards_hold(), "upk_i1 and upk_r1 write one item alone"); }

 private:
  fenced<T> item_;
};

class one_character final : public reading {
 public:
  // The text's length takes one choice byte from the input.
  explicit one_character(input_bytes& input) : text_(input.pick(text_lengths)) {}
  void read() override { communicate::upk_c1(text_.room()); }
  void check(bool completed) const override {
    expect(text_.guards_hold(), "upk_c1 writes nothing outside its text");
    // Only element 0 may change; every later element must still hold the pattern.
    if (completed) expect(text_.only_written([](std::size_t i) { return i == 0; }), "upk_c1 writes the first character only");
  }

 private:
  guarded<char> text_;
};

class characters final : public reading {
 public:
  explicit characters(input_bytes& input) : text_(input.pick(text_lengths)) {}
  void read() override { communicate::upk_cn(text_.room(), n_); }
  void check(bool completed) const override {
    expect(text_.guards_hold(), "upk_cn writes nothing outside its text");
    if (!completed) return;
    // n_ starts at untouched_count, so a completed read must have replaced it with a count from 0
    // to the text's room.
    expect(n_ >= 0 && static_cast<std::size_t>(n_) <= text_.room_size(), "upk_cn hands back a count within its text");
    const auto n = static_cast<std::size_t>(n_);
    // Room 30 and n 2 require elements 2 to 29 to be left untouched.
    expect(text_.only_written([n](std::size_t i) { return i < n; }), "upk_cn writes only the characters it counts");
  }

 private:
  guarded<char> text_;
  std::int32_t n_ = untouched_count;
};

// A view of `count` elements, every `stride`-th of the storage.
template <class T>
class counted final : public reading {
 public:
  counted(std::int32_t count, std::int32_t stride)
      : count_(count), stride_(stride), cells_(count == 0 ? 0 : static_cast<std::size_t>((count - 1) * stride + 1)) {}
  void read() override {
    communicate::strided<T> view(cells_.room().data(), count_, stride_);
    if constexpr (std::is_same_v<T, double>) {
      communicate::upk_rn(view, n_);
    } else {
      communicate::upk_in(view, n_);
    }
  }
  void check(bool completed) const override {
    expect(cells_.guards_hold(), "upk_in and upk_rn write nothing outside their view's array");
    if (!completed) return;
    expect(n_ >= 0 && n_ <= count_, "upk_in and upk_rn hand back a count within their view");
    const auto n = static_cast<std::size_t>(n_);
    const auto stride = static_cast<std::size_t>(stride_);
    // Stride 2 and n 3 allow cells 0, 2 and 4 to change; cells 1 and 3 and every cell from 5 on
    // must keep the pattern.
    expect(cells_.only_written([n, stride](std::size_t i) { return i % stride == 0 && i / stride < n; }),
           "upk_in and upk_rn write only the view's first elements, as many as they count");
  }

 private:
  std::int32_t count_;
  std::int32_t stride_;
  guarded<T> cells_;
  std::int32_t n_ = untouched_count;
};

}  // namespace

std::unique_ptr<reading> generic_reading(input_bytes& input) {
  // An input already used up gives choice 0 and so a single int32_t reading.
  switch (input.choice() % 6) {
    case 0:
      return std::make_unique<single<std::int32_t>>();
    case 1:
      return std::make_unique<single<double>>();
    case 2:
      return std::make_unique<one_character>(input);
    case 3: {
      // The count's byte is taken before the stride's, the order the seeds write them in.
      const std::int32_t count = input.pick(view_counts);
      return std::make_unique<counted<std::int32_t>>(count, input.pick(strides));
    }
    case 4: {
      const std::int32_t count = input.pick(real_view_counts);
      return std::make_unique<counted<double>>(count, input.pick(strides));
    }
    default:
      return std::make_unique<characters>(input);
  }
}

}  // namespace fuzz
