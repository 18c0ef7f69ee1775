// What a job time limit costs the queue: the same generations with --job-timeout set
// (to an hour, so that it never fires) and without, taking turns on the direct links,
// where the queue's own work weighs most.
#pragma once

#include "bench/timing.hpp"

namespace bench {

struct job_limits_figures {
  int generations = 0;     // measured per variant
  double limited_us = 0;   // time per job with a time limit
  double unlimited_us = 0; // without
  spread limited_over_unlimited;
};

job_limits_figures measure_job_limits(int generations);

}  // namespace bench
