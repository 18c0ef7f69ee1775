// The farm on several hosts (run inside scripts/vhosts: farm_bench --on-hosts): one
// generation of 200 candidates whose evaluation sleeps 50 ms, on a pool of 33 workers
// against a pool of 200 spread over the same hosts, taking turns.
#pragma once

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

// farm_bench --on-hosts: the benchmarks above and their table.
int run_on_hosts(int runs);

}  // namespace bench
