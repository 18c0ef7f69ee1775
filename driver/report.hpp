// The generation report: every candidate of a generation with its fitness, on the report
// file and on standard output, and the best candidate seen since the process started.
#pragma once

#include <cstdint>

#include "communicate/state.hpp"

namespace driver::report {

inline constexpr int report_unit = 10;  // never opened by name, so its file is fort.10

// Reports one generation from the report part of the run's state (run_state.hpp), which
// it advances: candidate k's fitness and figure number are at places 2k - 1
// and 2k of plistout, its indices at the same places of listin. Only a strictly greater
// fitness (or one that is not a number) replaces the best. In generation maxgen the
// closing block follows and the report file is closed. ipopsize is at most
// max_population.
void write_generation(std::int32_t maxgen, std::int32_t ipopsize,
                      const communicate::real_buffer& listin,
                      const communicate::real_buffer& plistout);

}  // namespace driver::report
