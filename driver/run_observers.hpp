// What a run shows of itself besides its specified lines: progress on a terminal, a
// record of every evaluation (JSON Lines), a trace for Perfetto or chrome://tracing and a
// closing summary, all on standard error or in files of their own.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace driver {

struct observer_settings {
  std::optional<bool> progress;  // unset: when standard error is a terminal
  bool summary = false;          // also shown with progress asked for explicitly
  std::string jobs_file;         // empty: no record
  std::string trace_file;        // empty: no trace
  std::int32_t generations = 1;  // of the whole run, for the progress line
};

// Opens the files and registers the observers the settings ask for, before the pool
// starts. A file that cannot be opened stops the process with status 2 after one line
// on standard error, before anything else happens. Whatever way the process ends later,
// the progress line is cleared and the files are complete up to that point.
void start_run_observers(const observer_settings& settings);

// At the normal end of a run: clears the progress line, writes the summary when asked,
// closes the files.
void finish_run_observers();

}  // namespace driver
