// What a run of the farm is asked to do, from the master's command line or from an
// optimiser through the library. Every default is the test driver's fixed value, so a
// run that sets nothing is the run the driver has always made.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "communicate/queue/queue_settings.hpp"
#include "communicate/routing.hpp"
#include "driver/routine_settings.hpp"

namespace farm {

inline constexpr std::int32_t default_generations = 1;
inline constexpr std::int32_t default_population = 12;

using driver::pool_settings;
using driver::table_files;

// Stuck workers and candidates that crash them: the job time limit, the attempts a
// candidate has, and whether ended workers are replaced (queue_settings.hpp).
using queue_settings = communicate::queue_settings;

// What the run shows of itself besides its specified lines (run_observers.hpp).
struct observer_settings {
  std::optional<bool> progress;  // unset: when standard error is a terminal
  bool summary = false;          // also shown with progress asked for explicitly
  std::string jobs_file;         // empty: no record of the evaluations
  std::string trace_file;        // empty: no trace
};

// The journal of the run's results (run_journal.hpp); empty file: none.
struct journal_settings {
  std::string file;
  bool resume = false;  // go on with the run the journal holds, when the file exists
  // As resume, but a journal damaged before its end keeps the records before the damage
  // and drops the rest, instead of being refused.
  bool salvage = false;
};

struct run_settings {
  std::int32_t generations = default_generations;
  std::int32_t population = default_population;
  pool_settings pool;
  queue_settings queue;
  table_files tables;
  // Unset: FARM_ROUTE decides, else the built-in route.
  std::optional<communicate::route> route;
  observer_settings observers;
  journal_settings journal;
};

}  // namespace farm
