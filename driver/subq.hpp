// The parallel evaluation entry: one generation of parameter vectors evaluated on the
// worker pool, spawned on the first call and told to stop after the last generation.
#pragma once

#include <cstdint>

#include "communicate/state.hpp"

namespace driver {

void subq(std::int32_t maxgen, std::int32_t ipopsize, std::int32_t nin, std::int32_t& nout,
          const communicate::real_buffer& plistin, communicate::real_buffer& plistout);

}  // namespace driver
