// Workers for the master's tests, each built as `vx` into a directory of its own so that
// a test's virtual machine spawns the one it needs. Their answers are computed from the
// vector in a way a test can recompute on its own:
//
//   first result  = 1000 * (first real) + (second real)
//   second result = sum of all reals received
//
// Variants, chosen when built:
//   ANSWER_IN_REVERSE  each worker holds its first answer until the worker with the next
//                      index has answered its first, so the first round of results
//                      arrives in reverse order of the jobs
//   REPORTED_INDEX=n   every answer names worker index n instead of its own
//   SWAPPED_INDEX      every answer names the index of its pair partner (0 and 1, 2 and 3, ...)
//   RESULT_COUNT=m     every answer carries m reals (the two above, then zeros)
//   QUIT_AT_INDEX=n    the worker with index n ends, without a word, at its first job
//   LEAVE_AT_INDEX=n   the worker with index n leaves the virtual machine and ends as soon
//                      as it knows its index, before any job
//   LOG_DIR_VARIABLE=v the log directory is taken from the variable v (one the tests
//                      never set makes every worker stop in its start-up)
//
// Besides jobs, the echo worker takes commands for the tests of the master's collective
// operations, as data messages with these flags:
//   5  identity handshake: the go signal on tag 3, then its identity on tag 3
//   6  a flag on tag 4, answered as a result (the flag, its own index)
//   8  a task list on tag 1, registered as "listed" and answered as a result
//      (its count, its first identifier)
//   9  a flag on whatever tag it comes, answered as a result (the flag, its own index)
#include <pvm3.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <span>
#include <string>

#include "communicate/process_table.hpp"
#include "communicate/state.hpp"
#include "communicate/worker_messaging.hpp"
#include "communicate/worker_startup.hpp"
#include "textio/textio.hpp"

#ifndef RESULT_COUNT
#define RESULT_COUNT 2
#endif
#ifndef LOG_DIR_VARIABLE
#define LOG_DIR_VARIABLE "FARM_LOGDIR"
#endif

namespace {

using namespace communicate;

constexpr std::int32_t task_list_tag = 1;
constexpr std::int32_t work_tag = 2;
constexpr std::int32_t handshake_tag = 3;
constexpr std::int32_t flag_tag = 4;

constexpr std::int32_t handshake_command = 5;
constexpr std::int32_t flag_command = 6;
constexpr std::int32_t task_list_command = 8;
constexpr std::int32_t any_tag_flag_command = 9;
constexpr std::int32_t any_tag = -1;

void answer(double first, double second) {
  std::fill(r8_frm_c.begin(), r8_frm_c.begin() + RESULT_COUNT, 0.0);
  r8_frm_c[0] = first;
  r8_frm_c[1] = second;
  snd_p = RESULT_COUNT;
#ifdef REPORTED_INDEX
  me = REPORTED_INDEX;
#endif
#ifdef SWAPPED_INDEX
  const std::int32_t own_index = me;
  me = own_index ^ 1;
  x_sdat_p(work_tag);
  me = own_index;
  return;
#endif
  x_sdat_p(work_tag);
}

void answer_job() {
  const auto vector = std::span<const double>(r8_frm_p).first(static_cast<std::size_t>(rcv_p));
  const double first = vector.size() > 0 ? vector[0] : 0.0;
  const double second = vector.size() > 1 ? vector[1] : 0.0;
  answer(1000.0 * first + second, std::accumulate(vector.begin(), vector.end(), 0.0));
}

#ifdef ANSWER_IN_REVERSE
// Markers in the log directory, named after the master's task so that runs never meet.
std::filesystem::path marker(std::int32_t index) {
  return std::filesystem::path(std::getenv("FARM_LOGDIR")) /
         ("answered_" + std::to_string(mptid) + "_" + std::to_string(index));
}

void answer_first_job_in_reverse(std::int32_t pool_size) {
  if (me + 1 < pool_size) {
    while (!std::filesystem::exists(marker(me + 1))) ::usleep(2000);
  }
  answer_job();
  std::ofstream(marker(me)) << "answered\n";
}
#endif

}  // namespace

int main() {
  myinit("vx", "master", LOG_DIR_VARIABLE);
  x_rtids_p(task_list_tag, "vx");
#ifdef LEAVE_AT_INDEX
  if (me == LEAVE_AT_INDEX) {
    pvm_exit();
    textio::stop(0);
  }
#endif
  [[maybe_unused]] const std::int32_t pool_size = get_nproc("vx");
  [[maybe_unused]] bool first_job = true;

  for (;;) {
    std::int32_t istat = 0;
    x_rdat_p(work_tag, istat);
    if (istat == 0) break;
    if (istat == handshake_command) {
      x_riflg_p(handshake_tag);
      x_siflg_p(handshake_tag);
    } else if (istat == flag_command) {
      std::int32_t flg = 0;
      x_rflg_p(flag_tag, flg);
      answer(flg, me);
    } else if (istat == any_tag_flag_command) {
      std::int32_t flg = 0;
      x_rflg_p(any_tag, flg);
      answer(flg, me);
    } else if (istat == task_list_command) {
      x_rtids_p(task_list_tag, "listed");
      const procinfo& listed = p_info(findelm("listed"));
      answer(listed.nproc, listed.tids[0]);
    } else {
#ifdef QUIT_AT_INDEX
      if (me == QUIT_AT_INDEX) std::_Exit(1);  // as a crash would: no goodbye to the daemon
#endif
#ifdef ANSWER_IN_REVERSE
      if (first_job) {
        first_job = false;
        answer_first_job_in_reverse(pool_size);
        continue;
      }
#endif
      answer_job();
    }
  }
  pvm_exit();
  textio::stop(0);
}
