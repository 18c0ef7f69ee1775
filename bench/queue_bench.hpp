// Cost per job of the project's work queue against the same queue written with raw
// libpvm3 calls, on the daemon route and on direct links, generations taking turns.
#pragma once

#include <array>

#include "bench/timing.hpp"

namespace bench {

struct queue_side {
  double us_per_job = 0;       // median over the measured generations
  double new_per_job = 0;      // operator new calls per job, all measured generations
  double c_heap_per_job = 0;   // malloc/calloc/realloc calls per job (libpvm3's included)
};

struct queue_figures {
  int generations = 0;  // measured per variant
  std::array<queue_side, 2> project;   // [0] daemon route, [1] direct links
  std::array<queue_side, 2> baseline;
  // Ratios of the generations run in the same round: project / baseline on each route,
  // and daemon route / direct links for each queue.
  std::array<spread, 2> project_over_baseline;
  spread project_speedup;
  spread baseline_speedup;
};

// Runs one unmeasured generation of each variant (it makes the direct links and warms
// every cache), then at least `generations` measured ones of each, taking turns in
// samples of a few generations each. Stops the benchmark when a result is not the one
// its job asked for.
queue_figures measure_queues(int generations);

}  // namespace bench
