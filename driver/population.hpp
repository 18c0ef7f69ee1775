// The size limit of a generation.
#pragma once

#include <cstdint>

namespace driver {

// A population larger than max_population would not fit the driver's stores: the
// population line goes to standard output and the process stops with a non-zero status.
void refuse_oversized_population(std::int32_t ipopsize);

}  // namespace driver
