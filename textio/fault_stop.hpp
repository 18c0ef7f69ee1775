// The one way a process ends on a fault it cannot go on from. Whatever met the fault
// (a refused message, a table that cannot be read, a unit that cannot be connected, an
// interruption, an output that failed) ends here, so that every such end does the same:
//
//   - the line that names the fault goes to the unit it belongs on, or to standard error
//     when that unit has failed, so that it is never lost;
//   - every buffered stream is written out and every unit completed, so the report file
//     holds every generation that was complete;
//   - the status is non-zero.
//
// Worker tasks learn of the master's end from their daemons (they watch it) and end;
// an interruption kills them before it comes here.
#pragma once

#include <initializer_list>
#include <span>
#include <string_view>

#include "textio/textio.hpp"

namespace textio {

// Ends the process after `lines` (complete lines, each ending in '\n'; empty when the
// fault has been reported already) on `unit`. A status of 0 becomes 1.
[[noreturn]] void stop_on_fault(int unit, std::string_view lines, int status = 1);

// The same with one free-format output statement as the line.
[[noreturn]] void stop_on_fault(int unit, std::span<const free_item> line, int status = 1);
[[noreturn]] inline void stop_on_fault(int unit, std::initializer_list<free_item> line, int status = 1) {
  stop_on_fault(unit, std::span<const free_item>(line.begin(), line.size()), status);
}

// The same with one formatted line of a single text: a long file name or system text in
// it is never folded over two lines.
[[noreturn]] void stop_on_fault_text(int unit, std::string_view text, int status = 1);

// Where the line a stop is known by is not the cause (a start of the pool that failed
// ends on the log's " Check tids for error code", while why it failed went to standard
// error first), the code that stops names the cause just before, for whoever takes over
// the stop (set_stop_handler). Nothing is written.
void name_stop_cause(std::string_view line);
// The cause named since the last call, without its line end, or empty; forgotten then.
std::string take_stop_cause();

}  // namespace textio
