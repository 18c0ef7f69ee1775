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

// Which candidates of a generation become jobs, and in what order (run_memory.hpp). The
// defaults are the driver's: every candidate, in candidate order.
enum class job_order : std::uint8_t {
  candidates,     // job j is the j-th candidate to evaluate
  longest_first,  // unknown inputs first, then by decreasing time learned from earlier evaluations
};

struct plan_settings {
  job_order order = job_order::candidates;
  // A candidate whose exact input was evaluated before (in this run, or in the journal it
  // resumes or continues) gets that result without a job: the worker must be deterministic.
  bool reuse_results = false;
};

// The journal of the run's results (run_journal.hpp); empty file: none.
struct journal_settings {
  std::string file;
  bool resume = false;  // go on with the run the journal holds, when the file exists
  // As resume, but a journal damaged before its end keeps the records before the damage
  // and drops the rest, instead of being refused.
  bool salvage = false;
};

// Where a library caller's files and report go (by name: directory, report, no-report).
// The master's are its working directory and its standard output.
struct place_settings {
  std::string directory;        // empty: the working directory when the run opens
  std::string report_file;      // empty: standard output
  bool report_nowhere = false;  // the report's standard-output lines dropped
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
  place_settings place;
  plan_settings plan;
};

}  // namespace farm
