// The one way lines reach a unit; both layouts write through it.
#pragma once

#include <string_view>

namespace textio::detail {

// Writes complete lines, each ending in '\n', to a unit, connecting the unit to its
// default file first when it is not connected. A unit that cannot be connected ends the
// process with status 1 after one line on standard error naming the cause; one whose
// file or stream refuses the lines is an output failure (textio.hpp).
void write_lines(int unit, std::string_view lines);

}  // namespace textio::detail
