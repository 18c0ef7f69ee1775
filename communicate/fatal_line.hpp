// The end of a process that meets a fault it cannot go on from: one free-format line on
// a unit, then the one fault stop of the process (textio/fault_stop.hpp), status 1.
#pragma once

#include <initializer_list>
#include <span>

#include "textio/textio.hpp"

namespace communicate {

[[noreturn]] void stop_with_line(int unit, std::span<const textio::free_item> items);
[[noreturn]] inline void stop_with_line(int unit, std::initializer_list<textio::free_item> items) {
  stop_with_line(unit, std::span<const textio::free_item>(items.begin(), items.size()));
}

}  // namespace communicate
