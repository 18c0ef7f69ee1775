/*
 * Runs the benchmarks that need several hosts. run_on_hosts first measures tail copies on a
 * 12-worker pool spread over the hosts, with the last host made slow through exported environment
 * variables. It then times one generation of 50 ms jobs on a 33-worker and a 200-worker pool and
 * prints both sets of figures. The copies benchmark stops its own pools and restores the
 * environment before the scale pools are started, so those later workers sleep only as long as
 * asked. Each timed generation runs on direct links, returns the master to the daemon route, and
 * is checked with results_match before its time is kept.
 */
#include "bench/hosts_bench.hpp"

#include <pvm3.h>

#include <cstdio>
#include <string>
#include <cstdlib>
#include <vector>

#include "bench/farm_pool.hpp"
#include "bench/scale_bench.hpp"
#include "communicate/messages.hpp"
#include "communicate/queue/queue_settings.hpp"
#include "communicate/queue/run_events.hpp"
#include "communicate/spawn.hpp"
#include "communicate/state.hpp"
#include "communicate/sub_pools.hpp"
#include "communicate/work_queue.hpp"
#include "textio/textio.hpp"

namespace bench {

namespace {

// Every job sleeps 50 ms, so a generation's time is set by how many rounds of jobs the pool needs.
constexpr double evaluation_ms = 50.0;
// The 33-worker time over the 200-worker time must reach at least 5.
constexpr double speedup_goal = 5.0;

double generation_ms(int pool_size) {
  // The results are zeroed first so that results left over from an earlier generation cannot pass
  // the check.
  communicate::r8_frm_c.fill(0.0);
  use_route(route::direct);
  const clock::time_point start = clock::now();
  communicate::x_cque_c(work_tag, scale_pool_name(pool_size), population);
  const double ms = seconds_since(start) * 1e3;
  use_route(route::daemon);
  // A mismatch ends the program, since a time measured on wrong answers would mean nothing.
  if (!results_match(communicate::r8_frm_p, communicate::r8_frm_c, communicate::rcv_c)) {
    std::fprintf(stderr, "farm_bench: the pool of %d returned results that do not match their jobs\n", pool_size);
    std::exit(1);
  }
  return ms;
}

std::vector<std::string> host_names() {
  int hosts = 0, archs = 0;
  pvmhostinfo* table = nullptr;
  // pvm_config fills a table of the virtual machine's hosts; their order decides which host is
  // last, and the copies benchmark makes that last host the slow one.
  pvm_config(&hosts, &archs, &table);
  std::vector<std::string> names;
  // The null check leaves the list empty if pvm_config hands back no table.
  for (int h = 0; h < hosts && table != nullptr; ++h) names.emplace_back(table[h].hi_name);
  return names;
}

int host_count() { return static_cast<int>(host_names().size()); }

// ---- tail copies --------------------------------------------------------------------------

constexpr const char* host_worker = "bench_host_worker";
// The pool name under which the fast hosts' tasks are registered, apart from the name of the mixed
// pool.
constexpr const char* fast_hosts_pool = "bench_fast_hosts";
constexpr int copies_pool_size = 12;
// Workers on the slow host sleep four times as long as each job asks.
constexpr double slowdown = 4.0;
constexpr double shortest_job_ms = 2.0;
constexpr double longest_job_ms = 8.0;
// The number of generations in each timed sample of a variant.
constexpr int generations_per_sample = 3;

// Counts the copies the queue sends.
class copy_counter final : public communicate::run_observer {
 public:
  // copy_of is negative when a job is sent for the first time; only the copies are counted.
  void job_sent(const communicate::job_event& e) override { copies += e.copy_of >= 0 ? 1 : 0; }
  long copies = 0;
};

struct copies_variant {
  const char* pool;
  bool tail_copies;
  // Although the field is named us_per_job, here it holds the time of each whole generation in
  // microseconds.
  std::vector<double> us_per_job{};  // here: microseconds per generation
  long copies = 0;
};

// The tasks of every host but the slow one, started there one by one and registered as a
// pool of their own, with their own task list.
void start_fast_hosts_pool(const std::vector<std::string>& hosts, int size) {
  std::vector<std::int32_t> tids;
  // The loop runs until size tasks have started, and a failed spawn simply moves on to the next
  // host. The index taken modulo hosts.size() minus one cycles over every host but the last, slow
  // one; with three hosts it goes 0, 1, 0, 1 and so on.
  for (int i = 0; static_cast<int>(tids.size()) < size; ++i) {
    std::string host = hosts[static_cast<std::size_t>(i) % (hosts.size() - 1)];
    int tid = 0;
    if (pvm_spawn(const_cast<char*>(host_worker), nullptr, PvmTaskHost, host.data(), 1, &tid) == 1) tids.push_back(tid);
  }
  // The pool is registered with the tids that actually started, and then sent its own task list.
  communicate::register_pool(fast_hosts_pool, size, tids);
  communicate::send_task_lists(task_list_tag, fast_hosts_pool);
}

void stop_workers_of(const char* pool) {
  const communicate::worker_pool all = communicate::pool_of(pool);
  // Each task gets a zero flag on the work tag, the same stop notice that stop_pool sends.
  for (int g = 0; g < all.workers(); ++g) {
    communicate::wire::build_flag(0);
    communicate::wire::send_to(all.task(g), work_tag);
  }
}

std::vector<double> copies_job_times() {
  std::vector<double> times(population);
  for (int k = 0; k < population; ++k) {
    // A fixed spread over the range, in an order of no pattern.
    const int place = (k * 37) % population;
    times[static_cast<std::size_t>(k)] = shortest_job_ms + (longest_job_ms - shortest_job_ms) * place / (population - 1);
  }
  return times;
}

}  // namespace

copies_figures measure_tail_copies_on_hosts(int rounds) {
  const std::vector<std::string> hosts = host_names();
  copies_figures f;
  // The last host in pvm_config's order is the slow one; the same host is left out of the fast
  // pool.
  f.slow_host = hosts.back();
  f.slowdown = slowdown;
  f.rounds = rounds;
  const char* exported = std::getenv("PVM_EXPORT");
  // The old value is copied at once, because setenv may invalidate the pointer that getenv
  // returned.
  const std::string exported_before = exported != nullptr ? exported : "";
  ::setenv("FARM_BENCH_SLOW_HOST", f.slow_host.c_str(), 1);
  ::setenv("FARM_BENCH_SLOWDOWN", std::to_string(slowdown).c_str(), 1);
  ::setenv("PVM_EXPORT", "FARM_LOGDIR:FARM_BENCH_SLOW_HOST:FARM_BENCH_SLOWDOWN", 1);
  use_route(route::direct);
  communicate::x_sp_c(host_worker, copies_pool_size, 0, 1);
  communicate::send_task_lists(task_list_tag, host_worker);
  // The pool less one host's even share: 12 workers on 3 hosts gives 12 - 4 = 8 fast workers.
  const int fast_workers = copies_pool_size - copies_pool_size / static_cast<int>(hosts.size());
  start_fast_hosts_pool(hosts, fast_workers);

  const std::vector<double> times = copies_job_times();
  communicate::snd_c = reals_per_job;
  fill_jobs(communicate::r8_frm_p, times);
  double total = 0;
  for (const double t : times) total += t;
  // The pool's speed in units of one fast worker, with each slow worker counting 1/slowdown.
  // Example: 8 fast of 12 gives 8 + 4/4 = 9, so the ideal time is the total work divided by 9.
  const double speed = fast_workers + (copies_pool_size - fast_workers) / slowdown;
  f.ideal_ms = total / speed;

  copy_counter counter;
  communicate::add_run_observer(counter);
  // The variants are: copies on the mixed pool, no copies on the mixed pool, and the fast hosts'
  // workers alone with no copies.
  std::vector<copies_variant> variants = {{host_worker, true}, {host_worker, false}, {fast_hosts_pool, false}};
  const auto run = [&](copies_variant& v, bool counted) {
    communicate::queue_settings settings;
    settings.tail_copies = v.tail_copies;
    communicate::set_queue_settings(settings);
    communicate::r8_frm_c.fill(0.0);
    // The observer counts for the whole run, so each call keeps only the difference from before it
    // began.
    const long copies_before = counter.copies;
    const clock::time_point start = clock::now();
    communicate::x_cque_c(work_tag, v.pool, population);
    const double seconds = seconds_since(start);
    if (!results_match(communicate::r8_frm_p, communicate::r8_frm_c, communicate::rcv_c)) {
      std::fprintf(stderr, "farm_bench: the pool %s returned results that do not match their jobs\n", v.pool);
      std::exit(1);
    }
    // Copies are added only when take_turns marks the call as counted.
    if (counted) v.copies += counter.copies - copies_before;
    return seconds;
  };
  take_turns(variants, rounds, generations_per_sample, 1, run);
  communicate::remove_run_observer(counter);
  // The queue settings go back to their defaults so that later benchmarks run without tail copies.
  communicate::set_queue_settings({});

  f.copies_ms = median(variants[0].us_per_job) / 1e3;
  f.plain_ms = median(variants[1].us_per_job) / 1e3;
  f.fast_only_ms = median(variants[2].us_per_job) / 1e3;
  f.copies_over_fast = spread_of(paired_ratios(variants[0].us_per_job, variants[2].us_per_job));
  f.copies_over_plain = spread_of(paired_ratios(variants[0].us_per_job, variants[1].us_per_job));
  // The copies counted are divided by the rounds times the generations per sample.
  f.copies_per_generation = static_cast<double>(variants[0].copies) / (rounds * generations_per_sample);
  stop_workers_of(host_worker);
  stop_workers_of(fast_hosts_pool);
  use_route(route::daemon);
  // Only these pools have a slow host: the workers started after them sleep as asked.
  ::unsetenv("FARM_BENCH_SLOW_HOST");
  ::unsetenv("FARM_BENCH_SLOWDOWN");
  // PVM_EXPORT is restored to its saved value, or removed if it had none before.
  if (exported != nullptr) {
    ::setenv("PVM_EXPORT", exported_before.c_str(), 1);
  } else {
    ::unsetenv("PVM_EXPORT");
  }
  return f;
}

hosts_figures measure_large_pool_on_hosts(int runs) {
  hosts_figures f;
  f.hosts = host_count();
  f.runs = runs;
  // All scale pools up to the largest size are started at once, and that start is timed.
  f.start_ms = start_scale_pools(scale_pool_sizes.back());
  communicate::snd_c = reals_per_job;
  const std::vector<double> sleeps(population, evaluation_ms);
  fill_jobs(communicate::r8_frm_p, sleeps);
  std::vector<double> small, large;
  // One generation on each pool is discarded as a warm-up before timing begins.
  generation_ms(33);
  generation_ms(200);
  for (int r = 0; r < runs; ++r) {
    // Even rounds time the 33-worker pool first and odd rounds second, so neither pool always runs
    // first, and each pair goes side by side into paired_ratios.
    if (r % 2 == 0) small.push_back(generation_ms(33));
    large.push_back(generation_ms(200));
    if (r % 2 != 0) small.push_back(generation_ms(33));
  }
  f.pool33_ms = median(small);
  f.pool200_ms = median(large);
  // The 33-worker time over the 200-worker time. Ideally, 200 jobs of 50 ms need 7 rounds (350 ms)
  // on 33 workers and 1 round (50 ms) on 200 workers, a ratio of 7.
  f.speedup = spread_of(paired_ratios(small, large));
  return f;
}

int run_on_hosts(int runs) {
  if (pvm_mytid() < 0) {
    std::fprintf(stderr, "farm_bench: no PVM virtual machine; run it through scripts/vhosts\n");
    return 1;
  }
  // The copies benchmark takes twice as many rounds, and runs first so its pools are stopped
  // before the scale pools start.
  const copies_figures c = measure_tail_copies_on_hosts(2 * runs);
  const hosts_figures f = measure_large_pool_on_hosts(runs);
  std::printf("\nfarm benchmarks on %d hosts (scripts/vhosts), pools of 33 and 200 workers started over them:\n", f.hosts);
  std::printf("  starting 200 workers over the hosts, task lists sent (ms)        %9.1f\n", f.start_ms);
  std::printf("  one generation of %d candidates of %.0f ms, 33 workers (ms)     %9.1f  (median of %d)\n", population,
              evaluation_ms, f.pool33_ms, f.runs);
  std::printf("  the same on 200 workers (ms)                                      %9.1f\n", f.pool200_ms);
  std::printf("  33 workers / 200 workers (x)                          %.2f (%.2f-%.2f)  goal >= %.0f %s\n",
              f.speedup.median, f.speedup.low, f.speedup.high, speedup_goal,
              f.speedup.median >= speedup_goal ? "met" : "NOT met");
  std::printf("\ntail copies: %d workers over the hosts, %s's %.0fx slower; 200 jobs of %.0f to %.0f ms (medians of %d rounds of %d):\n",
              copies_pool_size, c.slow_host.c_str(), c.slowdown, shortest_job_ms, longest_job_ms, c.rounds,
              generations_per_sample);
  std::printf("  generation, --tail-copies (ms)                                    %9.1f  (%.1f copies a generation)\n",
              c.copies_ms, c.copies_per_generation);
  std::printf("  generation, no copies (ms)                                        %9.1f\n", c.plain_ms);
  std::printf("  generation, the fast hosts' workers alone (ms)                    %9.1f\n", c.fast_only_ms);
  std::printf("  ideal: the work over the pool's speed, slow workers counted 1/%.0f (ms) %6.1f\n", c.slowdown, c.ideal_ms);
  std::printf("  copies / fast hosts alone (x)                         %.3f (%.3f-%.3f)  goal <= 1.10 %s\n",
              c.copies_over_fast.median, c.copies_over_fast.low, c.copies_over_fast.high,
              c.copies_over_fast.median <= 1.10 ? "met" : "NOT met");
  std::printf("  copies / no copies (x)                                %.3f (%.3f-%.3f)\n", c.copies_over_plain.median,
              c.copies_over_plain.low, c.copies_over_plain.high);
  std::fflush(stdout);
  // The scale pools started by measure_large_pool_on_hosts are stopped before leaving the virtual
  // machine.
  stop_scale_pools();
  pvm_exit();
  textio::stop(0);
}

}  // namespace bench
