#include "bench/hosts_bench.hpp"

#include <pvm3.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/farm_pool.hpp"
#include "bench/scale_bench.hpp"
#include "communicate/state.hpp"
#include "communicate/work_queue.hpp"
#include "textio/textio.hpp"

namespace bench {

namespace {

constexpr double evaluation_ms = 50.0;
constexpr double speedup_goal = 5.0;

double generation_ms(int pool_size) {
  communicate::r8_frm_c.fill(0.0);
  use_route(route::direct);
  const clock::time_point start = clock::now();
  communicate::x_cque_c(work_tag, scale_pool_name(pool_size), population);
  const double ms = seconds_since(start) * 1e3;
  use_route(route::daemon);
  if (!results_match(communicate::r8_frm_p, communicate::r8_frm_c, communicate::rcv_c)) {
    std::fprintf(stderr, "farm_bench: the pool of %d returned results that do not match their jobs\n", pool_size);
    std::exit(1);
  }
  return ms;
}

int host_count() {
  int hosts = 0, archs = 0;
  pvmhostinfo* table = nullptr;
  pvm_config(&hosts, &archs, &table);
  return hosts;
}

}  // namespace

hosts_figures measure_large_pool_on_hosts(int runs) {
  hosts_figures f;
  f.hosts = host_count();
  f.runs = runs;
  f.start_ms = start_scale_pools(scale_pool_sizes.back());
  communicate::snd_c = reals_per_job;
  const std::vector<double> sleeps(population, evaluation_ms);
  fill_jobs(communicate::r8_frm_p, sleeps);
  std::vector<double> small, large;
  generation_ms(33);
  generation_ms(200);
  for (int r = 0; r < runs; ++r) {
    if (r % 2 == 0) small.push_back(generation_ms(33));
    large.push_back(generation_ms(200));
    if (r % 2 != 0) small.push_back(generation_ms(33));
  }
  f.pool33_ms = median(small);
  f.pool200_ms = median(large);
  f.speedup = spread_of(paired_ratios(small, large));
  return f;
}

int run_on_hosts(int runs) {
  if (pvm_mytid() < 0) {
    std::fprintf(stderr, "farm_bench: no PVM virtual machine; run it through scripts/vhosts\n");
    return 1;
  }
  const hosts_figures f = measure_large_pool_on_hosts(runs);
  std::printf("\nfarm benchmarks on %d hosts (scripts/vhosts), pools of 33 and 200 workers started over them:\n", f.hosts);
  std::printf("  starting 200 workers over the hosts, task lists sent (ms)        %9.1f\n", f.start_ms);
  std::printf("  one generation of %d candidates of %.0f ms, 33 workers (ms)     %9.1f  (median of %d)\n", population,
              evaluation_ms, f.pool33_ms, f.runs);
  std::printf("  the same on 200 workers (ms)                                      %9.1f\n", f.pool200_ms);
  std::printf("  33 workers / 200 workers (x)                          %.2f (%.2f-%.2f)  goal >= %.0f %s\n",
              f.speedup.median, f.speedup.low, f.speedup.high, speedup_goal,
              f.speedup.median >= speedup_goal ? "met" : "NOT met");
  std::fflush(stdout);
  stop_scale_pools();
  pvm_exit();
  textio::stop(0);
}

}  // namespace bench
