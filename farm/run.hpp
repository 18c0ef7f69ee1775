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
//   end_run_in_process  for the library, whose process goes on and may open another run:
//                       everything the run left in the process undone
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

// How a run that the process outlives ended: closed by close_run, or stopped by a fault
// or an interruption whose stop the caller took over (textio::set_stop_handler), which
// has closed the units already.
enum class run_end { closed, stopped };

// After the end of a run, for a process that goes on: the observers and the journal
// closed (the journal's lock released), the process out of the virtual machine (a pool
// not told to stop learns that its master has gone, and ends), the signal dispositions
// that the run's handlers replaced restored, standard output and the default files back
// where they were, and the state of the routine and of the messaging module as in a
// fresh process, so that the next open_run starts afresh. The master never calls it: it
// ends with its run.
void end_run_in_process(run_end how);

}  // namespace farm
