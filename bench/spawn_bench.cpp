/*
 * Measures pool start-up by running this program again as a child process for each probe.
 * measure_spawning calls probe_once, which forks, execs /proc/self/exe with --spawn-probe and the
 * count, and reads the child's standard output through a pipe. In the child, run_spawn_probe wraps
 * the spawner's spawn_one to note the moment of its first call. It then times the registered pool
 * and the first result from that moment. A probe counts only when its line parsed and the child
 * exited with status 0.
 */
#include "bench/spawn_bench.hpp"

#include <pvm3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "bench/farm_pool.hpp"
#include "bench/timing.hpp"
#include "communicate/collectives.hpp"
#include "communicate/messages.hpp"
#include "communicate/spawn.hpp"
#include "communicate/sub_pools.hpp"
#include "communicate/state.hpp"
#include "textio/textio.hpp"

namespace bench {

namespace {

constexpr const char* probe_flag = "--spawn-probe";
constexpr const char* probe_tag = "spawn-probe";

// Set by the first spawn_one call only; run_spawn_probe dereferences it, so x_sp_c must spawn at
// least once.
std::optional<clock::time_point> first_spawn;

// The project's spawner with the real calls, timing its first pvm_spawn.
void time_first_spawn() {
  communicate::spawn_platform timed = communicate::real_spawn_platform();
  auto real_spawn = timed.spawn_one;
  // The real spawn_one is captured by value, so the wrapper still calls it after the platform is
  // replaced.
  timed.spawn_one = [real_spawn](std::string_view program, std::string_view host, std::int32_t& tid) {
    if (!first_spawn) first_spawn = clock::now();
    return real_spawn(program, host, tid);
  };
  communicate::set_spawn_platform(timed);
}

// One job each, all with the first reals_per_job reals, in the flag-and-count layout of the raw
// queue.
void send_one_job_each(const communicate::worker_pool& p) {
  for (int g = 0; g < p.workers(); ++g) {
    const int tid = p.task(g);
    int flag = 1;
    int count = reals_per_job;
    pvm_initsend(PvmDataDefault);
    pvm_pkint(&flag, 1, 1);
    pvm_pkint(&count, 1, 1);
    pvm_pkdouble(communicate::r8_frm_p.data(), count, 1);
    pvm_send(tid, work_tag);
  }
}

std::optional<spawn_figures> read_probe(FILE* from_child) {
  char line[256];
  std::optional<spawn_figures> seen;
  // Reads to end of file and keeps the last line that parses; any other output is ignored.
  while (std::fgets(line, sizeof line, from_child) != nullptr) {
    double pool_s = 0;
    double result_s = 0;
    if (std::sscanf(line, "spawn-probe %lf %lf", &pool_s, &result_s) == 2) {
      // Seconds become milliseconds; runs is 1 and workers is left 0 for one probe.
      seen = spawn_figures{1, 0, pool_s * 1e3, result_s * 1e3};
    }
  }
  return seen;
}

// One probe in a child process; its figures, or nothing when it failed.
std::optional<spawn_figures> probe_once(int count) {
  int pipe_ends[2];
  if (pipe(pipe_ends) != 0) return std::nullopt;
  const pid_t child = fork();
  if (child == 0) {
    close(pipe_ends[0]);
    // The child's standard output now goes into the pipe.
    dup2(pipe_ends[1], STDOUT_FILENO);
    close(pipe_ends[1]);
    const std::string workers = std::to_string(count);
    execl("/proc/self/exe", "farm_bench", probe_flag, workers.c_str(), static_cast<char*>(nullptr));
    // Reached only if execl failed.
    _exit(127);
  }
  // The parent closes its write end so that fgets sees end of file once the child exits.
  close(pipe_ends[1]);
  FILE* from_child = fdopen(pipe_ends[0], "r");
  // Reading to the end before waitpid keeps the child from blocking on a full pipe.
  const std::optional<spawn_figures> seen = read_probe(from_child);
  std::fclose(from_child);
  int status = 0;
  waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return seen;
}

}  // namespace

int run_spawn_probe(int count) {
  // Joins before first_spawn can be set, so joining falls outside both times.
  pvm_mytid();  // joining the virtual machine is not part of what is measured
  fill_jobs(communicate::r8_frm_p, {});
  time_first_spawn();

  communicate::x_sp_c(daemon_pool.program, count, 0, 1);
  const double to_pool = seconds_since(*first_spawn);
  // As the master does: one task list for each sub-pool of 33.
  communicate::send_task_lists(task_list_tag, daemon_pool.program);
  const communicate::worker_pool started = communicate::pool_of(daemon_pool.program);
  send_one_job_each(started);
  // The first result from any worker ends the second time.
  pvm_recv(-1, work_tag);
  const double to_first_result = seconds_since(*first_spawn);
  // The remaining count-1 results are received but not read.
  for (int n = 1; n < count; ++n) pvm_recv(-1, work_tag);
  for (int g = 0; g < started.workers(); ++g) {
    communicate::wire::build_flag(0);
    communicate::wire::send_to(started.task(g), work_tag);
  }

  // The line read_probe parses in the parent.
  std::printf("%s %.6f %.6f\n", probe_tag, to_pool, to_first_result);
  std::fflush(stdout);
  pvm_exit();
  textio::stop(0);
}

spawn_figures measure_spawning(int runs, int count) {
  std::vector<double> to_pool;
  std::vector<double> to_result;
  for (int r = 0; r < runs; ++r) {
    const std::optional<spawn_figures> once = probe_once(count);
    // A failed probe is skipped, so runs in the result counts successful probes only, and the
    // medians are taken over them.
    if (!once) {
      std::fprintf(stderr, "farm_bench: spawn probe %d failed\n", r + 1);
      continue;
    }
    to_pool.push_back(once->to_pool_ms);
    to_result.push_back(once->to_first_result_ms);
  }
  return {static_cast<int>(to_pool.size()), count, median(to_pool), median(to_result)};
}

}  // namespace bench
