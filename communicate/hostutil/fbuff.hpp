// Flushes every buffered standard output stream of the process at once.
#pragma once

namespace communicate {

void fbuff();

}  // namespace communicate
