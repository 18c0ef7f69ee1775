// The pools the farm benchmarks run on, and the jobs they are given. Both pools are
// started by the project's own spawner and told their task list as the master does; one
// keeps PVM's default route through the daemons, the other uses direct task-to-task links.
#pragma once

#include <span>
#include <string_view>

#include "communicate/routing.hpp"

namespace bench {

inline constexpr int workers = 12;
inline constexpr int population = 200;
inline constexpr int reals_per_job = 20;
inline constexpr int results_per_job = 2;
inline constexpr int task_list_tag = 1;
inline constexpr int work_tag = 2;

using communicate::route;

struct pool {
  std::string_view program;  // the worker program, and the name its tasks are registered under
  route how;
};

inline constexpr pool daemon_pool{"bench_daemon_worker", route::daemon};
inline constexpr pool direct_pool{"bench_direct_worker", route::direct};

// The master's own route, through the library's setting: direct asks for a link to
// every task it sends to, daemon asks for none but grants what workers ask for. A link,
// once made, is used both ways for the rest of the run; so the master asks only while it
// talks to the direct pool, and the daemon pool never gets one.
void use_route(route how);

void start_pool(const pool& p);  // spawns `workers` tasks and sends them their task list
void stop_pool(const pool& p);   // the stop notice to every task
std::span<const int> pool_tids(const pool& p);

// Job k's vector in input[(k-1)*reals_per_job ...]: first the milliseconds the worker
// sleeps (sleep_ms[k-1], or 0 when sleep_ms is empty), then k, then values that differ
// from job to job.
void fill_jobs(std::span<double> input, std::span<const double> sleep_ms);

// True when every job's two results are the sum of its own vector and its number.
bool results_match(std::span<const double> input, std::span<const double> results, int result_count);

}  // namespace bench
