/*
 * Passes the unit and items straight to textio's fault stop, which never returns.
 */
#include "communicate/fatal_line.hpp"

#include "textio/fault_stop.hpp"

namespace communicate {

void stop_with_line(int unit, std::span<const textio::free_item> items) { textio::stop_on_fault(unit, items); }

}  // namespace communicate
