// Start-up of a pool: from the master's first pvm_spawn to the registered pool (of 12, or
// of 200 in sub-pools of 33), and to the first result. Each measurement is a fresh master process (this program run
// with --spawn-probe), since a process registers a program's pool only once.
#pragma once

namespace bench {

struct spawn_figures {
  int runs = 0;
  int workers = 0;
  double to_pool_ms = 0;          // medians
  double to_first_result_ms = 0;
};

// Runs the probe `runs` times, one after the other, and takes the medians.
spawn_figures measure_spawning(int runs, int count);

// The probe itself, in the child: spawns a daemon-route pool of `count` through the
// project's spawner, sends it its task lists and one job per worker, waits for the first
// result, collects the others, stops the pool and prints "spawn-probe <s to pool> <s to
// result>".
int run_spawn_probe(int count);

}  // namespace bench
