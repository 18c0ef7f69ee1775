// The farm benchmarks: the master's work queue against a raw libpvm3 baseline on the
// daemon route and on direct links, the start-up of a pool, load balance with jobs of
// uneven length, heap allocations per job, and peak resident memory. Run it inside a
// virtual machine whose spawn path holds bench_daemon_worker and bench_direct_worker
// (scripts/bench does all of that):
//
//   farm_bench [--generations N] [--spawn-runs N] [--balance-runs N] [--whole-run-pairs N]
//              [--master PATH --tables DIR]
//   farm_bench --on-hosts [RUNS]     inside scripts/vhosts: the benchmarks of several hosts
//
// --master and --tables name the master program and the directory of its two table files;
// with them the master's own peak memory over one run is measured too, and whole runs of
// it with and without its journal.
#include <pvm3.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "bench/farm_pool.hpp"
#include "bench/farm_table.hpp"
#include "bench/hosts_bench.hpp"
#include "bench/load_balance.hpp"
#include "bench/master_memory.hpp"
#include "bench/queue_bench.hpp"
#include "bench/spawn_bench.hpp"
#include "communicate/limits.hpp"
#include "textio/textio.hpp"

namespace {

struct settings {
  int generations = 200;
  int whole_run_pairs = 6;
  int spawn_runs = 5;
  int balance_runs = 5;
  std::string master;
  std::string tables;
};

[[noreturn]] void usage(const char* why) {
  std::fprintf(stderr,
               "farm_bench: %s\nusage: farm_bench [--generations N] [--spawn-runs N] [--balance-runs N] "
               "[--whole-run-pairs N] [--master PATH --tables DIR]\n",
               why);
  std::exit(2);
}

int count_argument(const char* text) {
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  if (*end != '\0' || value < 1 || value > 100000) usage("a count must be a whole number from 1 to 100000");
  return static_cast<int>(value);
}

settings read_settings(int argc, char** argv) {
  settings s;
  for (int i = 1; i < argc; ++i) {
    const std::string_view option = argv[i];
    if (i + 1 >= argc) usage("every option takes a value");
    const char* value = argv[++i];
    if (option == "--generations") s.generations = count_argument(value);
    else if (option == "--spawn-runs") s.spawn_runs = count_argument(value);
    else if (option == "--balance-runs") s.balance_runs = count_argument(value);
    else if (option == "--whole-run-pairs") s.whole_run_pairs = count_argument(value);
    else if (option == "--master") s.master = value;
    else if (option == "--tables") s.tables = value;
    else usage("unknown option");
  }
  if (s.master.empty() != s.tables.empty()) usage("--master and --tables go together");
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--spawn-probe") == 0) return bench::run_spawn_probe(std::atoi(argv[2]));
  if (argc >= 2 && std::strcmp(argv[1], "--on-hosts") == 0) return bench::run_on_hosts(argc == 3 ? std::atoi(argv[2]) : 5);
  const settings s = read_settings(argc, argv);
  // A worker without its log directory stops at once, and the queue would wait for it forever.
  const char* log_dir = std::getenv("FARM_LOGDIR");
  if (log_dir == nullptr || *log_dir == '\0') {
    std::fprintf(stderr, "farm_bench: FARM_LOGDIR is not set; the workers need it for their logs\n");
    return 1;
  }
  if (pvm_mytid() < 0) {
    std::fprintf(stderr, "farm_bench: no PVM virtual machine; run it through scripts/bench or scripts/with-vm\n");
    return 1;
  }

  bench::farm_results results;
  results.spawn = bench::measure_spawning(s.spawn_runs, bench::workers);
  results.spawn_large = bench::measure_spawning(s.spawn_runs, communicate::max_workers);
  bench::start_pool(bench::daemon_pool);
  bench::start_pool(bench::direct_pool);
  results.queues = bench::measure_queues(s.generations);
  results.records = bench::measure_records(s.generations);
  results.journal = bench::measure_journal(s.generations);
  results.job_limits = bench::measure_job_limits(s.generations);
  results.balance = bench::measure_load_balance(s.balance_runs);
  results.scale = bench::measure_scale(s.generations);
  bench::stop_scale_pools();
  bench::stop_pool(bench::daemon_pool);
  bench::stop_pool(bench::direct_pool);
  results.bench_peak_kib = bench::own_peak_rss_kib();
  if (!s.master.empty()) {
    results.master_peak_kib = bench::master_peak_rss_kib(s.master, s.tables);
    results.master_large_peak_kib = bench::master_peak_rss_kib(s.master, s.tables, communicate::max_workers);
    results.whole_journal = bench::measure_whole_runs(s.master, s.whole_run_pairs, 200, {"--journal", "whole_run.journal"});
  }

  bench::print_table(results);
  pvm_exit();
  textio::stop(0);
}
