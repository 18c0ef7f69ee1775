/*
 * Both output statements lay out their items as text, then pass the complete lines to the unit's
 * one write path.
 */
#include <string>

#include "textio/textio.hpp"
#include "textio/unit_output.hpp"

namespace textio {

void write_free(int unit, std::span<const free_item> items) {
  detail::write_lines(unit, free_format(items));
}

void write_formatted(int unit, std::span<const field> fields) {
  // formatted() gives a line without its '\n', and write_lines takes only complete lines, so the
  // newline is added here.
  detail::write_lines(unit, formatted(fields) + '\n');
}

}  // namespace textio
