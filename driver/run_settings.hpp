// What a run of the master is asked to do. Every default is the test driver's fixed
// value, so a run that sets nothing is the run the driver has always made.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "communicate/limits.hpp"
#include "communicate/queue_settings.hpp"
#include "communicate/routing.hpp"
#include "driver/limits.hpp"

namespace driver {

inline constexpr std::int32_t default_generations = 1;
inline constexpr std::int32_t default_population = 12;
inline constexpr std::string_view default_program = "vx";
inline constexpr std::int32_t default_workers = 12;
inline constexpr std::int32_t default_start_rotation = 0;
inline constexpr std::int32_t default_rotation = 1;
inline constexpr std::string_view default_density_table = "seq_d.in";
inline constexpr std::string_view default_temperature_table = "seq_t.in";

// The worker pool: which program, how many tasks, and how the host list turns before
// the first start (start_rotation) and after every start (rotation).
struct pool_settings {
  std::string program{default_program};
  std::int32_t workers = default_workers;
  std::int32_t start_rotation = default_start_rotation;
  std::int32_t rotation = default_rotation;
};

// Stuck workers and candidates that crash them: the job time limit, the attempts a
// candidate has, and whether ended workers are replaced (queue_settings.hpp).
using queue_settings = communicate::queue_settings;

// The two sequence tables, relative to the working directory unless absolute.
struct table_files {
  std::string density{default_density_table};
  std::string temperature{default_temperature_table};
};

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

}  // namespace driver
