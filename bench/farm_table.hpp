// The farm benchmarks' figures and the table they are printed in, each with its goal.
#pragma once

#include <optional>

#include "bench/load_balance.hpp"
#include "bench/queue_bench.hpp"
#include "bench/job_limits_bench.hpp"
#include "bench/journal_bench.hpp"
#include "bench/records_bench.hpp"
#include "bench/scale_bench.hpp"
#include "bench/spawn_bench.hpp"
#include "bench/whole_runs.hpp"

namespace bench {

struct farm_results {
  spawn_figures spawn;
  spawn_figures spawn_large;  // a pool of 200
  scale_figures scale;
  whole_run_figures whole_journal;  // whole runs of the master, --journal on and off
  queue_figures queues;
  records_figures records;
  journal_figures journal;
  job_limits_figures job_limits;
  balance_figures balance;
  long bench_peak_kib = -1;
  std::optional<long> master_peak_kib;
  std::optional<long> master_large_peak_kib;  // with 200 workers
};

void print_table(const farm_results& r);

}  // namespace bench
