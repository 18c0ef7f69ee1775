/*
 * Measures what a job time limit costs the work queue on the direct links, setting the limit to an
 * hour so that it never fires and comparing it with no limit at all. Each sample is five timed
 * generations turned into microseconds per job, and every generation's results are checked against
 * their jobs, so a wrong queue stops the program. One unmeasured generation of each variant runs
 * first, then the variants alternate which goes first in each round.
 */
#include "bench/job_limits_bench.hpp"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/farm_pool.hpp"
#include "communicate/queue/queue_settings.hpp"
#include "communicate/state.hpp"
#include "communicate/work_queue.hpp"

namespace bench {

namespace {

constexpr int generations_per_sample = 5;  // as in the queue benchmark
constexpr int never_seconds = 3600;        // far beyond any job here

// Seconds for one generation under the given settings; the results must be right.
double timed_generation(const communicate::queue_settings& settings) {
  // Queue settings are shared state, so each generation sets its own before the queue runs.
  communicate::set_queue_settings(settings);
  communicate::r8_frm_c.fill(0.0);
  const clock::time_point start = clock::now();
  communicate::x_cque_c(work_tag, direct_pool.program, population);
  const double seconds = seconds_since(start);
  if (!results_match(communicate::r8_frm_p, communicate::r8_frm_c, communicate::rcv_c)) {
    std::fprintf(stderr, "farm_bench: a time-limited queue returned results that do not match their jobs\n");
    std::exit(1);
  }
  return seconds;
}

double us_per_job(const communicate::queue_settings& settings) {
  double seconds = 0;
  for (int g = 0; g < generations_per_sample; ++g) seconds += timed_generation(settings);
  // With a population of 200, five generations are 1000 jobs, so 0.05 s becomes 50 µs per job.
  return seconds * 1e6 / (generations_per_sample * population);
}

}  // namespace

job_limits_figures measure_job_limits(int generations) {
  communicate::snd_c = reals_per_job;
  fill_jobs(communicate::r8_frm_p, {});
  use_route(direct_pool.how);
  communicate::queue_settings limited;
  limited.job_timeout_seconds = never_seconds;
  const communicate::queue_settings unlimited;
  timed_generation(limited);
  timed_generation(unlimited);

  std::vector<double> with, without;
  // Rounds up to whole samples: 12 generations give 3 rounds, and 15 generations per variant are
  // reported.
  const int rounds = (generations + generations_per_sample - 1) / generations_per_sample;
  for (int round = 0; round < rounds; ++round) {
    // Turns swap every round, so neither variant always runs on a warmer machine.
    if (round % 2 == 0) with.push_back(us_per_job(limited));
    without.push_back(us_per_job(unlimited));
    if (round % 2 != 0) with.push_back(us_per_job(limited));
  }
  // Restores the default settings and the daemon route, so whatever runs next finds the queue as
  // it was.
  communicate::set_queue_settings(unlimited);
  use_route(route::daemon);
  return {rounds * generations_per_sample, median(with), median(without),
          spread_of(paired_ratios(with, without))};
}

}  // namespace bench
