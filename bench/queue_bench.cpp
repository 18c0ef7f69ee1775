/*
 * Compares the project's work queue with a raw baseline queue, each on the daemon route and on
 * direct links, by median time per job and heap allocations per job. The four variants each run
 * one unmeasured generation, then take_turns runs rounds of five-generation samples through
 * run_generation. run_generation times one generation, checks its results against its jobs and
 * adds its allocation counts only when `counted` is true. The baseline reads and writes its own
 * buffers, filled with the same jobs, so both queues do the same work.
 */
#include "bench/queue_bench.hpp"

#include <cstdio>
#include <cstdlib>
#include <span>
#include <vector>

#include "bench/alloc_count.hpp"
#include "bench/farm_pool.hpp"
#include "bench/raw_queue.hpp"
#include "bench/timing.hpp"
#include "communicate/state.hpp"
#include "communicate/work_queue.hpp"

namespace bench {

namespace {

// Generations in one sample: a single generation lasts a few milliseconds, short enough
// for one stray scheduling delay to move its time by several percent.
constexpr int generations_per_sample = 5;

// `project` selects x_cque_c or raw_queue; `us_per_job` gets one figure per sample and
// `allocations` sums the counted generations.
struct variant {
  const char* name;
  const pool* workers_of;
  bool project;
  std::vector<double> us_per_job{};
  allocation_counts allocations{};
};

// The baseline's own buffers, the same size as the module's.
communicate::real_buffer baseline_input;
communicate::real_buffer baseline_results;

// One generation; returns its seconds and adds its allocations to the variant's.
double run_generation(variant& v, bool counted) {
  const pool& p = *v.workers_of;
  communicate::r8_frm_c.fill(0.0);
  baseline_results.fill(0.0);
  use_route(p.how);
  int baseline_count = 0;

  // The counting and timing windows hold only the queue call, so switching routes and checking
  // results cost nothing here.
  const allocation_counts before = allocations_so_far();
  const clock::time_point start = clock::now();
  if (v.project) {
    communicate::x_cque_c(work_tag, p.program, population);
  } else {
    raw_queue(work_tag, pool_tids(p), population, reals_per_job, baseline_input.data(), baseline_results.data(),
              baseline_count);
  }
  const double seconds = seconds_since(start);
  const allocation_counts used = allocations_so_far() - before;

  use_route(route::daemon);
  const bool right = v.project ? results_match(communicate::r8_frm_p, communicate::r8_frm_c, communicate::rcv_c)
                               : results_match(baseline_input, baseline_results, baseline_count);
  if (!right) {
    std::fprintf(stderr, "farm_bench: %s returned results that do not match their jobs\n", v.name);
    std::exit(1);
  }
  if (counted) {
    v.allocations.operator_new += used.operator_new;
    v.allocations.c_heap += used.c_heap;
  }
  return seconds;
}

// Allocations are per job over the measured generations: 3000 operator new calls over 25
// generations of 200 jobs give 0.6.
queue_side summary(const variant& v, int generations) {
  const double jobs = static_cast<double>(generations) * population;
  return {median(v.us_per_job), static_cast<double>(v.allocations.operator_new) / jobs,
          static_cast<double>(v.allocations.c_heap) / jobs};
}

}  // namespace

queue_figures measure_queues(int generations) {
  communicate::snd_c = reals_per_job;
  fill_jobs(communicate::r8_frm_p, {});
  fill_jobs(baseline_input, {});

  std::vector<variant> variants = {{"project queue, daemon route", &daemon_pool, true},
                                   {"raw queue, daemon route", &daemon_pool, false},
                                   {"project queue, direct links", &direct_pool, true},
                                   {"raw queue, direct links", &direct_pool, false}};
  for (variant& v : variants) run_generation(v, false);

  const int rounds = (generations + generations_per_sample - 1) / generations_per_sample;
  take_turns(variants, rounds, generations_per_sample, population, run_generation);
  // The reported count is the rounded-up one, matching what was actually measured.
  generations = rounds * generations_per_sample;

  queue_figures figures;
  figures.generations = generations;
  figures.project = {summary(variants[0], generations), summary(variants[2], generations)};
  figures.baseline = {summary(variants[1], generations), summary(variants[3], generations)};
  figures.project_over_baseline = {spread_of(paired_ratios(variants[0].us_per_job, variants[1].us_per_job)),
                                   spread_of(paired_ratios(variants[2].us_per_job, variants[3].us_per_job))};
  // Speedup is daemon route over direct links for the same queue, one ratio per round.
  figures.project_speedup = spread_of(paired_ratios(variants[0].us_per_job, variants[2].us_per_job));
  figures.baseline_speedup = spread_of(paired_ratios(variants[1].us_per_job, variants[3].us_per_job));
  return figures;
}

}  // namespace bench
