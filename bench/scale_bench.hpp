// Pools beyond one task list. On this machine: the time per job of instant jobs on pools
// of 12, 33, 100 and 200 workers, taking turns in one run. The 200 tasks are started once,
// as the master starts a pool of 200 (sub-pools of 33); the smaller pools are the first
// 12, 33 and 100 of them, registered under names of their own as the spawner registers a
// pool, so that each worker's index in its sub-pool is the same in every pool it is in,
// and the workers of a larger pool that a smaller one leaves out only wait. Beside each,
// the raw libpvm3 queue on the same tasks, so that what the transport itself costs with
// more tasks shows apart from the queue.
#pragma once

#include <array>

#include "bench/timing.hpp"

namespace bench {

inline constexpr std::array<int, 4> scale_pool_sizes{12, 33, 100, 200};

struct scale_figures {
  int generations = 0;                           // measured per pool
  std::array<double, 4> us_per_job{};            // medians, pool sizes as scale_pool_sizes
  std::array<double, 4> baseline_us_per_job{};   // the raw libpvm3 queue on the same tasks
  std::array<spread, 4> over_smallest;           // time per job / the 12-worker pool's, per round
  std::array<spread, 4> baseline_over_smallest;  // the same for the raw queue
  std::array<spread, 4> over_baseline;           // project / raw on the same pool
  std::array<double, 4> new_per_job{};           // operator new calls per job
  double start_ms = 0;                           // x_sp_c of the 200 and their task lists
};

// Starts the 200 tasks and measures; the pools stay registered for the later benchmarks.
scale_figures measure_scale(int generations);

// The names the pools of scale_pool_sizes are registered under, and the program of their
// tasks, after measure_scale.
const char* scale_pool_name(int size);
inline constexpr const char* scale_worker = "bench_scale_worker";

// Starts `size` tasks of the scale worker over the virtual machine's hosts, as the master
// starts a pool, sends every sub-pool its task list, and registers the first n of them
// under scale_pool_name(n) for each smaller size; returns the milliseconds it took.
double start_scale_pools(int size);
void stop_scale_pools();

}  // namespace bench
