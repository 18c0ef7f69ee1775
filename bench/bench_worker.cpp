// The benchmarks' worker. It does what every worker does (start-up, task list, one answer
// per vector, the stop notice ends it), and its evaluation costs only what the master
// asks of it: the vector's first real is a number of milliseconds to sleep before
// answering, 0 for at once. It answers the sum of the vector's reals, by which the
// master checks that each result came back from its own vector, and the vector's second
// real, the job's number.
//
// Built several times: bench_daemon_worker keeps the route through the daemons; the others
// ask for direct task-to-task links, which their start-up puts in force. On the host named
// by FARM_BENCH_SLOW_HOST every sleep lasts FARM_BENCH_SLOWDOWN times as long: a slow host.
#include <pvm3.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <numeric>
#include <span>
#include <string_view>
#include <thread>

#include "communicate/routing.hpp"
#include "communicate/state.hpp"
#include "communicate/worker_messaging.hpp"
#include "communicate/worker_startup.hpp"
#include "textio/textio.hpp"

namespace {

constexpr std::string_view program = FARM_BENCH_WORKER_NAME;
constexpr bool direct_route = FARM_BENCH_DIRECT_ROUTE;
constexpr std::string_view parent = "farm_bench";
constexpr std::string_view log_dir_variable = "FARM_LOGDIR";
constexpr std::int32_t task_list_tag = 1;
constexpr std::int32_t work_tag = 2;

// How much longer than asked this worker sleeps: the slowdown of a slow host, else 1.
double slowdown() {
  const char* slow_host = std::getenv("FARM_BENCH_SLOW_HOST");
  const char* factor = std::getenv("FARM_BENCH_SLOWDOWN");
  if (slow_host == nullptr || factor == nullptr) return 1.0;
  char host[256] = {};
  ::gethostname(host, sizeof host - 1);
  return std::string_view(host) == slow_host ? std::atof(factor) : 1.0;
}

}  // namespace

int main() {
  const double stretch = slowdown();
  communicate::set_route(direct_route ? communicate::route::direct : communicate::route::daemon);
  communicate::myinit(program, parent, log_dir_variable);
  communicate::x_rtids_p(task_list_tag, program);

  for (;;) {
    std::int32_t istat = 0;
    communicate::x_rdat_p(work_tag, istat);
    if (istat == 0) break;

    const auto vector = std::span<const double>(communicate::r8_frm_p).first(static_cast<std::size_t>(communicate::rcv_p));
    if (!vector.empty() && vector[0] > 0) {
      std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(vector[0] * stretch));
    }
    communicate::r8_frm_c[0] = std::accumulate(vector.begin(), vector.end(), 0.0);
    communicate::r8_frm_c[1] = vector.size() > 1 ? vector[1] : 0.0;
    communicate::snd_p = 2;
    communicate::x_sdat_p(work_tag);
  }

  pvm_exit();
  textio::stop(0);
}
