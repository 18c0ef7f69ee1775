#include "textio/fault_stop.hpp"

#include <string>
#include <utility>

#include "textio/terminal_lines.hpp"
#include "textio/unit_output.hpp"

namespace textio {

namespace {

std::string& named_cause() {
  static auto* cause = new std::string;  // never destroyed: a stop may come in the exit
  return *cause;
}

}  // namespace

void name_stop_cause(std::string_view line) {
  while (!line.empty() && line.back() == '\n') line.remove_suffix(1);
  named_cause() = line;
}

std::string take_stop_cause() { return std::exchange(named_cause(), std::string()); }

void stop_on_fault(int unit, std::string_view lines, int status) {
  // Nothing is drawn on the terminal from here on: not between the line and the exit,
  // nor after any note that follows the line.
  retire_terminal_overlay();
  if (!lines.empty()) {
    if (!unit_failed(unit)) detail::write_lines(unit, lines);
    // A line its unit could not take goes where it is still read.
    if (unit_failed(unit)) detail::write_lines(stderr_unit, lines);
  }
  flush_units();
  stop(status != 0 ? status : 1);
}

void stop_on_fault(int unit, std::span<const free_item> line, int status) {
  stop_on_fault(unit, free_format(line), status);
}

void stop_on_fault_text(int unit, std::string_view text, int status) {
  stop_on_fault(unit, formatted({edit::text(text)}) + '\n', status);
}

}  // namespace textio
