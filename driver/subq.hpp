// The parallel evaluation entry: one generation of parameter vectors evaluated on the
// worker pool, spawned on the first call and told to stop after the last generation.
#pragma once

#include <cstdint>

#include "communicate/state.hpp"
#include "driver/routine_settings.hpp"

namespace driver {

// The pool the next first call spawns. Settings made after the pool exists change
// nothing: the pool lives as long as the process.
void set_pool(const pool_settings& pool);
const pool_settings& get_pool();

// For a caller that stops before its last generation: sends the stop notice the last
// generation would have sent to every worker of the pool, when the pool was spawned and has
// not had it yet. Returns whether it sent it. No call of subq may follow it.
bool end_pool();

void subq(std::int32_t maxgen, std::int32_t ipopsize, std::int32_t nin, std::int32_t& nout,
          const communicate::real_buffer& plistin, communicate::real_buffer& plistout);

}  // namespace driver
