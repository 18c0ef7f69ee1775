// The farm on several hosts (run inside scripts/vhosts: farm_bench --on-hosts):
//   - one generation of 200 candidates whose evaluation sleeps 50 ms, on a pool of 33
//     workers against a pool of 200 spread over the same hosts, taking turns;
//   - tail copies: 12 workers over the hosts, the last host's four slowed 4x, jobs of 2 to
//     8 ms; a generation of 200 with --tail-copies, without, and on the 8 workers of the
//     other hosts alone, taking turns.
#pragma once

#include <string>

#include "bench/timing.hpp"

namespace bench {

struct hosts_figures {
  int hosts = 0;
  int runs = 0;             // generations per pool
  double start_ms = 0;      // starting the 200 over the hosts, task lists sent
  double pool33_ms = 0;     // median generation time
  double pool200_ms = 0;
  spread speedup;           // pool33 / pool200, per pair run side by side
};

hosts_figures measure_large_pool_on_hosts(int runs);

struct copies_figures {
  std::string slow_host;
  double slowdown = 0;
  int rounds = 0;
  double copies_ms = 0;      // median generation time, 12 workers, --tail-copies
  double plain_ms = 0;       // the same without copies
  double fast_only_ms = 0;   // the 8 workers of the fast hosts alone, without copies
  spread copies_over_fast;   // per round
  spread copies_over_plain;
  double copies_per_generation = 0;  // copies sent, mean over the measured generations
  double ideal_ms = 0;       // total work over the pool's speed (fast workers 1, slow 1 / slowdown)
};

copies_figures measure_tail_copies_on_hosts(int rounds);

// farm_bench --on-hosts: the benchmarks above and their table.
int run_on_hosts(int runs);

}  // namespace bench
