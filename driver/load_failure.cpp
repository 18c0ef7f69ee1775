#include "driver/load_failure.hpp"

#include <string>

#include "textio/textio.hpp"

namespace driver {

void stop_on_input(std::string_view cause) {
  // A formatted line, not a free-format one: a long file name or system text must not be
  // folded over two lines.
  std::string line = "ERROR(STOP): " + std::string(cause);
  textio::write_formatted(textio::stdout_unit, {textio::edit::text(line)});
  textio::stop(1);
}

}  // namespace driver
