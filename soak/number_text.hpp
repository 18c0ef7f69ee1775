// Numbers as the soak's own lines show them.
#pragma once

#include <string>

namespace soak {

// The shortest text that reads back as the same double, so that a mismatch line shows
// exactly the value that was compared.
std::string real_text(double value);

}  // namespace soak
