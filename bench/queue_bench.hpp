// Cost per job of the project's work queue against the same queue written with raw
// libpvm3 calls, on the daemon route and on direct links, generations taking turns.
#pragma once

#include <array>

namespace bench {

struct queue_side {
  double us_per_job = 0;       // median over the measured generations
  double new_per_job = 0;      // operator new calls per job, all measured generations
  double c_heap_per_job = 0;   // malloc/calloc/realloc calls per job (libpvm3's included)
};

struct queue_figures {
  int generations = 0;
  std::array<queue_side, 2> project;   // [0] daemon route, [1] direct links
  std::array<queue_side, 2> baseline;
};

// Runs one unmeasured generation of each variant (it makes the direct links and warms
// every cache), then `generations` measured ones of each, taking turns. Stops the
// benchmark when a result is not the one its job asked for.
queue_figures measure_queues(int generations);

}  // namespace bench
