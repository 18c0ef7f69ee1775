// The pool lives as long as the run: spawned and told its task list on the first call,
// fed on every call, told to stop after the last generation. Nothing here waits for
// the workers to end.
#include "driver/subq.hpp"

#include <string_view>

#include "communicate/collectives.hpp"
#include "communicate/spawn.hpp"
#include "communicate/work_queue.hpp"
#include "driver/generation.hpp"

namespace driver {

namespace {

constexpr std::string_view exec = "vx";     // the worker program
constexpr std::int32_t nproc = 12;          // worker tasks in the pool
constexpr std::int32_t strt = 0;            // host-list rotation before the first start
constexpr std::int32_t shft = 1;            // host-list rotation after every start
constexpr std::int32_t task_list_tag = 1;
constexpr std::int32_t work_tag = 2;        // jobs, results and the stop notice

std::int32_t once = 0;  // 1 once the pool is spawned and knows its task list
std::int32_t igen = 0;  // generations evaluated so far

}  // namespace

void subq(std::int32_t maxgen, std::int32_t ipopsize, std::int32_t nin, std::int32_t& nout,
          const communicate::real_buffer& plistin, communicate::real_buffer& plistout) {
  const std::int32_t ipsz = ipopsize;
  communicate::snd_c = nin;
  communicate::r8_frm_p = plistin;

  if (once == 0) {
    communicate::x_sp_c(exec, nproc, strt, shft);
    communicate::x_stids(task_list_tag, exec, exec);
    once = 1;
  }

  communicate::x_cque_c(work_tag, exec, ipsz);
  if (is_last_generation(igen, maxgen)) communicate::x_skflg_c(work_tag, exec);

  nout = communicate::rcv_c;
  plistout = communicate::r8_frm_c;
  ++igen;
}

}  // namespace driver
