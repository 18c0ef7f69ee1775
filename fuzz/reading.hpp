// One call of a message reader on the active receive buffer, with the destination it
// fills and the promises it makes about it.
#pragma once

#include <cstdint>
#include <memory>

#include "fuzz/input_bytes.hpp"

namespace fuzz {

class reading {
 public:
  virtual ~reading() = default;
  // Calls the reader; may end in a stop (see stop_catcher.hpp).
  virtual void read() = 0;
  // Checks the reader's promises. `completed`: the reader returned; otherwise it stopped
  // and only the promise that nothing was written outside the destination holds.
  virtual void check(bool completed) const = 0;
};

// The readers of the five message kinds, each as its real caller calls it, with a
// destination shaped by bytes taken from `input`.
std::unique_ptr<reading> task_list_reading();
std::unique_ptr<reading> data_reading(input_bytes& input);
std::unique_ptr<reading> result_reading(input_bytes& input);
std::unique_ptr<reading> flag_reading();
std::unique_ptr<reading> identity_reading();

// One of the generic unpackers (upk_i1 ... upk_cn), chosen and shaped by bytes of `input`.
std::unique_ptr<reading> generic_reading(input_bytes& input);

// A count the reader must leave alone where it hands back none, and that no valid count
// equals, so that a count it should not have set shows.
inline constexpr std::int32_t untouched_count = -0x5A5A5A5A;

}  // namespace fuzz
