// One run of the farm, the same under both front ends: the master's main opens it from its
// command line, the library's C interface from its caller's settings. A feature of a run
// (the queue's limits, the journal, the records, the trace, progress and summary) is put
// in force here, once, so that both front ends have it.
//
//   open_run            the settings in force, the journal and the observers started,
//                       before the tables are read or anything is spawned
//   evaluate_generation one generation of the evaluation routine (subfort): the first
//                       loads the tables and spawns the pool, generation maxgen tells
//                       the pool to stop
//   close_run           the pool told to stop when its last generation has not told it,
//                       the observers finished, the report file and the log completed
#pragma once

#include <cstdint>

#include "communicate/state.hpp"
#include "farm/run_settings.hpp"

namespace farm {

// Refusals (two outputs on one file, an output on a table or of a kind its writer cannot
// use, a journal from another run or damaged, a record file that cannot be opened) are
// one line on standard error and status 2, before any file is written or any worker is
// spawned.
void open_run(const run_settings& settings);

// Candidate k's temperature row at listin[2k - 2] and density row at listin[2k - 1]; its
// fitness comes back at plistout[2k - 2] and its figure number at plistout[2k - 1].
void evaluate_generation(std::int32_t maxgen, std::int32_t ipopsize, const communicate::real_buffer& listin,
                         communicate::real_buffer& plistout);

// No generation may follow. Closing more than once changes nothing.
void close_run();

}  // namespace farm
