/*
 * Delegates to textio, which flushes every unit it buffers.
 */
#include "communicate/hostutil/fbuff.hpp"

#include "textio/textio.hpp"

namespace communicate {

void fbuff() { textio::flush_units(); }

}  // namespace communicate
