#include "communicate/fatal_line.hpp"

#include "communicate/hostutil/fbuff.hpp"

namespace communicate {

void stop_with_line(int unit, std::span<const textio::free_item> items) {
  textio::write_free(unit, items);
  fbuff();
  textio::stop(1);
}

}  // namespace communicate
