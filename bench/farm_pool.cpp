/*
 * Starts and stops the two benchmark pools and builds and checks the jobs given to them.
 * start_pool spawns a pool under that pool's own route, sends its task list, then puts the master
 * back on the daemon route; stop_pool switches to the pool's route only for the stop notice.
 * fill_jobs and results_match share one layout: job k's reals_per_job reals begin at
 * (k-1)*reals_per_job in the input and its results_per_job results at (k-1)*results_per_job in the
 * results.
 */
#include "bench/farm_pool.hpp"

#include <cmath>
#include <numeric>

#include "communicate/collectives.hpp"
#include "communicate/process_table.hpp"
#include "communicate/spawn.hpp"

namespace bench {

namespace {

constexpr int host_start = 0;  // the master's own host first, as the master does
constexpr int host_shift = 1;

}  // namespace

void use_route(route how) {
  communicate::set_route(how);
  communicate::apply_route();
}

// The route is set before the spawn so that the spawner applies it to the new tasks, and reset to
// daemon afterwards so that later sends to the other pool ask for no links.
void start_pool(const pool& p) {
  communicate::set_route(p.how);  // the spawner puts it in force
  communicate::x_sp_c(p.program, workers, host_start, host_shift);
  communicate::x_stids(task_list_tag, p.program, p.program);
  use_route(route::daemon);
}

void stop_pool(const pool& p) {
  use_route(p.how);
  communicate::x_sflg_c(work_tag, p.program, 0);
  use_route(route::daemon);
}

std::span<const int> pool_tids(const pool& p) {
  const communicate::procinfo& entry = communicate::p_info(communicate::findelm(p.program));
  return std::span<const int>(entry.tids).first(static_cast<std::size_t>(entry.nproc));
}

void fill_jobs(std::span<double> input, std::span<const double> sleep_ms) {
  for (int k = 1; k <= population; ++k) {
    const auto job = input.subspan(static_cast<std::size_t>(k - 1) * reals_per_job, reals_per_job);
    job[0] = sleep_ms.empty() ? 0.0 : sleep_ms[static_cast<std::size_t>(k - 1)];
    job[1] = k;
    // Example: job 3 gets 3.02, 3.03, up to 3.19 in places 2 to 19, so every job's sum depends on
    // its own number k.
    for (std::size_t i = 2; i < job.size(); ++i) job[i] = k + 0.01 * static_cast<double>(i);
  }
}

bool results_match(std::span<const double> input, std::span<const double> results, int result_count) {
  // A result count other than two means the workers answered in another shape, and no job is
  // checked.
  if (result_count != results_per_job) return false;
  for (int k = 1; k <= population; ++k) {
    const auto job = input.subspan(static_cast<std::size_t>(k - 1) * reals_per_job, reals_per_job);
    const auto result = results.subspan(static_cast<std::size_t>(k - 1) * results_per_job, results_per_job);
    // The doubles are compared exactly: the worker sums the same reals in the same order with
    // std::accumulate from 0.0, so a correct answer matches bit for bit.
    if (result[0] != std::accumulate(job.begin(), job.end(), 0.0) || result[1] != job[1]) return false;
  }
  return true;
}

}  // namespace bench
