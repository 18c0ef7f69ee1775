// The end of the process when an input file cannot be used.
#pragma once

#include <string_view>

namespace driver {

// Writes "ERROR(STOP): " and the cause as one line to standard output, then stops the
// process with a non-zero status. The cause names the file and, where there is one, the
// line.
[[noreturn]] void stop_on_input(std::string_view cause);

}  // namespace driver
