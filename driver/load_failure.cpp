#include "driver/load_failure.hpp"

#include <string>

#include "textio/fault_stop.hpp"
#include "textio/textio.hpp"

namespace driver {

void stop_on_input(std::string_view cause) {
  // A formatted line, not a free-format one: a long file name or system text must not be
  // folded over two lines.
  textio::stop_on_fault_text(textio::stdout_unit, "ERROR(STOP): " + std::string(cause));
}

}  // namespace driver
