// The records are written as a real run writes them: one JSON line per filed result,
// flushed at once, and one trace event per evaluation, into files in the working
// directory.
#include "bench/records_bench.hpp"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/alloc_count.hpp"
#include "bench/farm_pool.hpp"
#include "communicate/queue/run_events.hpp"
#include "communicate/state.hpp"
#include "communicate/work_queue.hpp"
#include "farm/jobs_record.hpp"
#include "farm/trace_record.hpp"

namespace bench {

namespace {

// Each sample is the mean of five measured generations.
constexpr int generations_per_sample = 5;  // as in the queue benchmark

// One pool with or without records; us_per_job holds one figure per sample, allocations the
// operator new calls of counted generations only.
struct variant {
  const pool* workers_of;
  bool recorded;
  std::vector<double> us_per_job{};
  long long allocations = 0;
};

std::FILE* open_for_writing(const char* name) {
  std::FILE* file = std::fopen(name, "w");
  if (file == nullptr) {
    std::perror(name);
    std::exit(1);
  }
  return file;
}

double run_generation(variant& v, farm::jobs_record& jobs, farm::trace_record& trace, bool counted) {
  const pool& p = *v.workers_of;
  // Clearing the results each time keeps a previous generation's values from passing the check.
  communicate::r8_frm_c.fill(0.0);
  use_route(p.how);
  if (v.recorded) {
    // The recorders are attached only for the recorded variants and outside the timed and counted
    // span, so attaching them costs nothing in the figures.
    communicate::add_run_observer(jobs);
    communicate::add_run_observer(trace);
  }
  const allocation_counts before = allocations_so_far();
  const clock::time_point start = clock::now();
  communicate::x_cque_c(work_tag, p.program, population);
  const double seconds = seconds_since(start);
  const allocation_counts used = allocations_so_far() - before;
  if (v.recorded) {
    // Detached in the reverse order of attaching.
    communicate::remove_run_observer(trace);
    communicate::remove_run_observer(jobs);
  }
  // Every generation ends on the daemon route, whatever route its pool used.
  use_route(route::daemon);
  if (!results_match(communicate::r8_frm_p, communicate::r8_frm_c, communicate::rcv_c)) {
    std::fprintf(stderr, "farm_bench: a recorded queue returned results that do not match their jobs\n");
    std::exit(1);
  }
  // Only operator new calls are kept; the C heap counts are dropped here.
  if (counted) v.allocations += used.operator_new;
  return seconds;
}

}  // namespace

records_figures measure_records(int generations) {
  // The job data is filled once and shared by every generation of every variant.
  communicate::snd_c = reals_per_job;
  fill_jobs(communicate::r8_frm_p, {});
  // Both record files take the output of every recorded generation, the unmeasured ones included.
  farm::jobs_record jobs(open_for_writing("bench_jobs.jsonl"), "bench_jobs.jsonl");
  farm::trace_record trace(open_for_writing("bench_trace.json"), "bench_trace.json");

  // Order matters: entries 2r and 2r+1 are the plain and recorded variants of route r, as the
  // figures loop below reads them.
  std::vector<variant> variants = {{&daemon_pool, false}, {&daemon_pool, true}, {&direct_pool, false}, {&direct_pool, true}};
  // One unmeasured generation each before any measurement.
  for (variant& v : variants) run_generation(v, jobs, trace, false);
  // Rounds up: 12 generations give 3 rounds, so 15 measured generations per variant.
  const int rounds = (generations + generations_per_sample - 1) / generations_per_sample;
  for (int round = 0; round < rounds; ++round) {
    for (std::size_t i = 0; i < variants.size(); ++i) {
      // Even rounds go forward and odd rounds backward, so no variant always runs right after the
      // same other one.
      variant& v = variants[round % 2 == 0 ? i : variants.size() - 1 - i];
      // An unmeasured generation before each sample.
      run_generation(v, jobs, trace, false);
      double seconds = 0;
      for (int g = 0; g < generations_per_sample; ++g) seconds += run_generation(v, jobs, trace, true);
      // Five generations of population jobs each: seconds * 1e6 / (5 * population).
      v.us_per_job.push_back(seconds * 1e6 / (generations_per_sample * population));
    }
  }
  // Called once, after every generation has written its events.
  trace.finish();

  records_figures figures;
  figures.generations = rounds * generations_per_sample;
  const double jobs_measured = static_cast<double>(figures.generations) * population;
  for (std::size_t route_index = 0; route_index < 2; ++route_index) {
    const variant& plain = variants[2 * route_index];
    const variant& recorded = variants[2 * route_index + 1];
    figures.plain_us[route_index] = median(plain.us_per_job);
    figures.recorded_us[route_index] = median(recorded.us_per_job);
    // Ratios pair samples of the same round.
    figures.recorded_over_plain[route_index] = spread_of(paired_ratios(recorded.us_per_job, plain.us_per_job));
    figures.recorded_new_per_job[route_index] = static_cast<double>(recorded.allocations) / jobs_measured;
  }
  return figures;
}

}  // namespace bench
