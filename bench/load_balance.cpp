#include "bench/load_balance.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <numeric>
#include <queue>
#include <vector>

#include "bench/farm_pool.hpp"
#include "bench/timing.hpp"
#include "communicate/state.hpp"
#include "communicate/work_queue.hpp"
#include "farm/generation_plan.hpp"
#include "farm/run_memory.hpp"

namespace bench {

namespace {

constexpr double shortest_ms = 1.0;
constexpr double longest_ms = 50.0;
constexpr double tail_index = 1.2;            // Pareto: P(time > t) = (t / shortest)^-1.2
constexpr std::uint32_t shuffle_seed = 2024;  // a fixed order, the same in every run

// Job times from the quantiles of a Pareto distribution cut at longest_ms: one job per
// quantile (k - 1/2) / population, so the spread is the same every run; then shuffled by
// a fixed generator, so long jobs come anywhere in the queue.
std::vector<double> job_times() {
  std::vector<double> times(population);
  for (int k = 0; k < population; ++k) {
    const double survival = (k + 0.5) / population;
    times[static_cast<std::size_t>(k)] = std::min(longest_ms, shortest_ms * std::pow(survival, -1.0 / tail_index));
  }
  std::uint32_t state = shuffle_seed;
  for (std::size_t i = times.size() - 1; i > 0; --i) {
    state = state * 1664525u + 1013904223u;  // a linear congruential step: fixed, portable
    std::swap(times[i], times[state % (i + 1)]);
  }
  return times;
}

// The makespan of handing job k, in order, to whichever worker is free first.
double greedy_makespan(const std::vector<double>& times) {
  std::priority_queue<double, std::vector<double>, std::greater<>> free_at;
  for (int w = 0; w < workers; ++w) free_at.push(0.0);
  double end = 0;
  for (const double t : times) {
    const double start = free_at.top();
    free_at.pop();
    free_at.push(start + t);
    end = std::max(end, start + t);
  }
  return end;
}

// One generation of the jobs in `plistin` planned as a run plans it with the longest-first
// order (the run's memory learning from every result); its milliseconds.
double planned_generation_ms(const pool& workers_pool, int generation, const communicate::real_buffer& plistin) {
  farm::generation_plan plan = farm::evaluate_all(generation, population);
  farm::apply_run_memory(plan, reals_per_job, plistin);
  farm::pack_jobs(plan, reals_per_job, plistin, communicate::r8_frm_p);
  const clock::time_point start = clock::now();
  communicate::x_cque_c(work_tag, workers_pool.program, plan.jobs());
  const double ms = seconds_since(start) * 1e3;
  communicate::real_buffer plistout{};
  farm::put_back_results(plan, communicate::rcv_c, communicate::r8_frm_c, plistout);
  if (!results_match(plistin, plistout, communicate::rcv_c)) {
    std::fprintf(stderr, "farm_bench: the longest-first run returned results that do not match their jobs\n");
    std::exit(1);
  }
  return ms;
}

// The generations after one that learns every job's time; their median makespan.
double longest_first_makespan_ms(const pool& workers_pool, const std::vector<double>& times, int runs) {
  static communicate::real_buffer plistin{};
  fill_jobs(plistin, times);
  communicate::snd_c = reals_per_job;
  use_route(workers_pool.how);
  farm::start_run_memory({farm::job_order::longest_first, false});
  planned_generation_ms(workers_pool, 1, plistin);  // learns every job's time
  std::vector<double> makespans;
  for (int r = 0; r < runs; ++r) makespans.push_back(planned_generation_ms(workers_pool, 2 + r, plistin));
  farm::reset_run_memory();
  return median(makespans);
}

// Jobs in candidate order, as the queue hands them out without --order.
double candidate_order_makespan_ms(const pool& workers_pool, const std::vector<double>& times, int runs) {
  communicate::snd_c = reals_per_job;
  fill_jobs(communicate::r8_frm_p, times);
  use_route(workers_pool.how);
  std::vector<double> makespans;
  for (int r = 0; r < runs; ++r) {
    const clock::time_point start = clock::now();
    communicate::x_cque_c(work_tag, workers_pool.program, population);
    makespans.push_back(seconds_since(start) * 1e3);
    if (!results_match(communicate::r8_frm_p, communicate::r8_frm_c, communicate::rcv_c)) {
      std::fprintf(stderr, "farm_bench: load balance run returned results that do not match their jobs\n");
      std::exit(1);
    }
  }
  return median(makespans);
}

}  // namespace

balance_figures measure_load_balance(int runs) {
  const std::vector<double> times = job_times();
  balance_figures f;
  f.total_work_ms = std::accumulate(times.begin(), times.end(), 0.0);
  f.longest_job_ms = *std::max_element(times.begin(), times.end());
  f.ideal_ms = std::max(f.total_work_ms / workers, f.longest_job_ms);
  f.greedy_ms = greedy_makespan(times);
  std::vector<double> longest_first = times;
  std::sort(longest_first.begin(), longest_first.end(), std::greater<>());
  f.longest_first_ms = greedy_makespan(longest_first);

  f.makespan_ms = candidate_order_makespan_ms(daemon_pool, times, runs);
  f.longest_first_makespan_ms = longest_first_makespan_ms(daemon_pool, times, runs);
  f.direct_makespan_ms = candidate_order_makespan_ms(direct_pool, times, runs);
  f.direct_longest_first_makespan_ms = longest_first_makespan_ms(direct_pool, times, runs);
  f.runs = runs;
  f.percent_of_ideal = 100.0 * f.ideal_ms / f.makespan_ms;
  f.percent_of_greedy = 100.0 * f.greedy_ms / f.makespan_ms;
  f.longest_first_percent_of_ideal = 100.0 * f.ideal_ms / f.longest_first_makespan_ms;
  f.direct_percent_of_ideal = 100.0 * f.ideal_ms / f.direct_makespan_ms;
  f.direct_longest_first_percent_of_ideal = 100.0 * f.ideal_ms / f.direct_longest_first_makespan_ms;
  return f;
}

}  // namespace bench
