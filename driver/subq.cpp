// The pool lives as long as the run: spawned and told its task list on the first call,
// fed on every call, told to stop after the last generation. Nothing here waits for
// the workers to end.
#include "driver/subq.hpp"

#include <string_view>

#include "communicate/collectives.hpp"
#include "communicate/spawn.hpp"
#include "communicate/work_queue.hpp"
#include "driver/candidate_names.hpp"
#include "driver/generation.hpp"
#include "driver/run_journal.hpp"

namespace driver {

namespace {

// exec, nproc, strt and shft of the pool: the worker program, its number of tasks, and
// the host-list rotations before the first start and after every start.
pool_settings pool;

constexpr std::int32_t task_list_tag = 1;
constexpr std::int32_t work_tag = 2;  // jobs, results and the stop notice

std::int32_t once = 0;  // 1 once the pool is spawned and knows its task list
std::int32_t igen = 0;  // generations evaluated so far
bool stop_sent = false;  // the pool has had its stop notice

// A pool never started, because the journal held every generation, has no one to tell;
// its lines are written all the same.
void tell_pool_to_stop(std::string_view exec) {
  if (once == 1) {
    communicate::x_skflg_c(work_tag, exec);
    stop_sent = true;
    return;
  }
  for (std::int32_t w = 0; w < pool.workers; ++w) communicate::write_stop_notice_line(w);
}

}  // namespace

void set_pool(const pool_settings& settings) { pool = settings; }

const pool_settings& get_pool() { return pool; }

bool end_pool() {
  if (once == 0 || stop_sent) return false;
  // Marked first: should the notice itself fail and stop, nobody sends it twice.
  stop_sent = true;
  communicate::x_skflg_c(work_tag, pool.program);
  return true;
}

void subq(std::int32_t maxgen, std::int32_t ipopsize, std::int32_t nin, std::int32_t& nout,
          const communicate::real_buffer& plistin, communicate::real_buffer& plistout) {
  // Without a journal every candidate goes to the pool; with one, only those it lacks.
  const generation_plan plan = plan_generation(igen + 1, ipopsize, nin, plistin);
  communicate::snd_c = nin;
  pack_jobs(plan, nin, plistin, communicate::r8_frm_p);

  const std::string_view exec = pool.program;
  if (!plan.from_journal()) {
    if (once == 0) {
      communicate::x_sp_c(exec, pool.workers, pool.start_rotation, pool.rotation);
      communicate::x_stids(task_list_tag, exec, exec);
      once = 1;
    }
    name_candidates_in_queue_lines(igen + 1, plan.to_evaluate);
    communicate::x_cque_c(work_tag, exec, plan.jobs());
  }
  generation_evaluated(plan);
  if (is_last_generation(igen, maxgen)) tell_pool_to_stop(exec);

  nout = put_back_results(plan, communicate::rcv_c, communicate::r8_frm_c, plistout);
  ++igen;
}

}  // namespace driver
