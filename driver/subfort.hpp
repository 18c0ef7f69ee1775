// The per-generation evaluation routine: tables and parameter vectors, evaluation on the
// pool, and the generation report.
#pragma once

#include <cstdint>

#include "communicate/state.hpp"

namespace driver {

void subfort(std::int32_t maxgen, std::int32_t ipopsize, const communicate::real_buffer& listin,
             communicate::real_buffer& plistout);

}  // namespace driver
