// Which generation is the run's last. Widened, so that no maxgen a caller hands over
// makes the comparison overflow.
#pragma once

#include <cstdint>

namespace driver {

// igen counts from 0, so the last of maxgen generations is maxgen - 1.
inline bool is_last_generation(std::int32_t igen, std::int32_t maxgen) {
  return std::int64_t{igen} == std::int64_t{maxgen} - 1;
}

}  // namespace driver
