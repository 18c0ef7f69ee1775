/*
 * Measures the time per job on pools of each size in scale_pool_sizes, with the project's queue
 * and the raw libpvm3 queue side by side on the same tasks. start_scale_pools starts the largest
 * pool once on the direct route and keeps its tids in all_tasks. It then registers prefixes of
 * those tids under names of their own. measure_scale runs every variant once unmeasured, then lets
 * take_turns run the measured samples through run_generation. stop_scale_pools sends every task of
 * the full pool a zero flag. start_scale_pools must run before any raw-queue generation, since the
 * raw queue reads all_tasks.
 */
#include "bench/scale_bench.hpp"

#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "bench/alloc_count.hpp"
#include "bench/farm_pool.hpp"
#include "bench/raw_queue.hpp"
#include "communicate/messages.hpp"
#include "communicate/spawn.hpp"
#include "communicate/state.hpp"
#include "communicate/sub_pools.hpp"
#include "communicate/work_queue.hpp"

namespace bench {

namespace {

constexpr int generations_per_sample = 5;  // as in the queue benchmark

// One pool size with one of the two queues.
struct variant {
  int size;
  bool project;  // the project's queue, or the raw libpvm3 queue on the same tasks
  std::vector<double> us_per_job{};
  allocation_counts allocations{};
};

std::vector<int> all_tasks;  // the 200, in the order of their starts
// Where the raw queue leaves its results, apart from the project's buffer.
communicate::real_buffer baseline_results;

double run_generation(variant& v, bool counted) {
  communicate::r8_frm_c.fill(0.0);
  // Both buffers are cleared so that a result from an earlier generation cannot pass the check.
  baseline_results.fill(0.0);
  int baseline_count = 0;
  const allocation_counts before = allocations_so_far();
  const clock::time_point start = clock::now();
  if (v.project) {
    communicate::x_cque_c(work_tag, scale_pool_name(v.size), population);
  } else {
    // The raw queue gets the first size tids, the same tasks that scale_pool_name(size) is
    // registered with.
    raw_queue(work_tag, std::span<const int>(all_tasks).first(static_cast<std::size_t>(v.size)), population,
              reals_per_job, communicate::r8_frm_p.data(), baseline_results.data(), baseline_count);
  }
  const double seconds = seconds_since(start);
  const allocation_counts used = allocations_so_far() - before;
  const bool right = v.project ? results_match(communicate::r8_frm_p, communicate::r8_frm_c, communicate::rcv_c)
                               : results_match(communicate::r8_frm_p, baseline_results, baseline_count);
  if (!right) {
    std::fprintf(stderr, "farm_bench: the pool of %d returned results that do not match their jobs\n", v.size);
    std::exit(1);
  }
  if (counted) v.allocations.operator_new += used.operator_new;
  return seconds;
}

}  // namespace

// Sizes with no name of their own, 200 among them, map to scale_worker, the name the full pool is
// spawned under.
const char* scale_pool_name(int size) {
  switch (size) {
    case 12: return "bench_scale_12";
    case 33: return "bench_scale_33";
    case 100: return "bench_scale_100";
    default: return scale_worker;
  }
}

double start_scale_pools(int size) {
  use_route(route::direct);
  const clock::time_point start = clock::now();
  communicate::x_sp_c(scale_worker, size, 0, 1);
  communicate::send_task_lists(task_list_tag, scale_worker);
  // The time covers the spawn and the task lists only, not the registrations after it.
  const double ms = seconds_since(start) * 1e3;
  const communicate::worker_pool all = communicate::pool_of(scale_worker);
  all_tasks.clear();
  for (int g = 0; g < all.workers(); ++g) all_tasks.push_back(all.task(g));
  // Only sizes smaller than the started pool are registered; for 200 these are 12, 33 and 100.
  for (const int n : scale_pool_sizes) {
    if (n < all.workers()) {
      communicate::register_pool(scale_pool_name(n), n, std::span<const int>(all_tasks).first(static_cast<std::size_t>(n)));
    }
  }
  return ms;
}

// The stop notice without its lines on standard output, which hold the figures.
void stop_scale_pools() {
  // The zero flag goes on the direct route; the daemon route is restored afterwards.
  use_route(route::direct);
  const communicate::worker_pool all = communicate::pool_of(scale_worker);
  for (int g = 0; g < all.workers(); ++g) {
    communicate::wire::build_flag(0);
    communicate::wire::send_to(all.task(g), work_tag);
  }
  use_route(route::daemon);
}

scale_figures measure_scale(int generations) {
  scale_figures f;
  // Started with the largest size, scale_pool_sizes.back().
  f.start_ms = start_scale_pools(scale_pool_sizes.back());
  communicate::snd_c = reals_per_job;
  fill_jobs(communicate::r8_frm_p, {});

  // Every generation runs on the direct route; the daemon route is restored once all are done.
  use_route(route::direct);
  // Entries 2i and 2i+1 are the project and raw queue of size i, so entries 0 and 1 are the
  // 12-worker pool.
  std::vector<variant> variants;  // project and baseline of each size, side by side
  for (const int n : scale_pool_sizes) {
    variants.push_back({n, true});
    variants.push_back({n, false});
  }
  for (variant& v : variants) run_generation(v, false);  // makes the links, warms the caches
  // Rounds up, so at least `generations` are measured.
  const int rounds = (generations + generations_per_sample - 1) / generations_per_sample;
  take_turns(variants, rounds, generations_per_sample, population, run_generation);
  use_route(route::daemon);
  f.generations = rounds * generations_per_sample;
  const double jobs = static_cast<double>(f.generations) * population;
  for (std::size_t i = 0; i < scale_pool_sizes.size(); ++i) {
    const variant& project = variants[2 * i];
    const variant& baseline = variants[2 * i + 1];
    f.us_per_job[i] = median(project.us_per_job);
    f.baseline_us_per_job[i] = median(baseline.us_per_job);
    // For i=0 the 12-worker pool is compared with itself.
    f.over_smallest[i] = spread_of(paired_ratios(project.us_per_job, variants[0].us_per_job));
    f.baseline_over_smallest[i] = spread_of(paired_ratios(baseline.us_per_job, variants[1].us_per_job));
    f.over_baseline[i] = spread_of(paired_ratios(project.us_per_job, baseline.us_per_job));
    // Divided by every measured job of this size.
    f.new_per_job[i] = static_cast<double>(project.allocations.operator_new) / jobs;
  }
  return f;
}

}  // namespace bench
