// What recording a run costs: the work queue with the record of every evaluation (--jobs)
// and the trace (--trace) against the same queue without them, on both routes, taking
// turns in one run.
#pragma once

#include <array>

#include "bench/timing.hpp"

namespace bench {

struct records_figures {
  int generations = 0;                  // measured per variant
  std::array<double, 2> plain_us{};     // time per job without records; [0] daemon, [1] direct
  std::array<double, 2> recorded_us{};  // with --jobs and --trace
  std::array<spread, 2> recorded_over_plain;
  std::array<double, 2> recorded_new_per_job{};  // operator new calls per job with records
};

// Writes the records into files in the working directory.
records_figures measure_records(int generations);

}  // namespace bench
