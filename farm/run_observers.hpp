// What a run shows of itself besides its specified lines: progress on a terminal, a
// record of every evaluation (JSON Lines), a trace for Perfetto or chrome://tracing and a
// closing summary, all on standard error or in files of their own.
#pragma once

#include <cstdint>

#include "farm/run_settings.hpp"

namespace farm {

// Opens the files and registers the observers the settings ask for, for a run of
// `generations` generations, before the pool starts. A file that cannot be opened stops
// the process with status 2 after one line on standard error, before anything else. Whatever way the process ends later,
// the progress line is cleared and the files are complete up to that point.
void start_run_observers(const observer_settings& settings, std::int32_t generations);

// At the normal end of a run: clears the progress line, writes the summary when asked,
// closes the files.
void finish_run_observers();

// The observers unregistered and gone, for a process that goes on after its run: after
// finish_run_observers (finished), or after a stop, whose files are then completed as an
// exit would complete them.
void drop_run_observers(bool finished);

}  // namespace farm
