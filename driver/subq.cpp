// The pool lives as long as the run: spawned and told its task list on the first call,
// fed on every call, told to stop after the last generation. Nothing here waits for
// the workers to end.
#include "driver/subq.hpp"

#include <string_view>

#include "communicate/collectives.hpp"
#include "communicate/spawn.hpp"
#include "communicate/sub_pools.hpp"
#include "communicate/work_queue.hpp"
#include "farm/candidate_names.hpp"
#include "driver/generation.hpp"
#include "farm/run_journal.hpp"
#include "farm/run_observers.hpp"
#include "driver/run_state.hpp"

namespace driver {

namespace {

constexpr std::int32_t task_list_tag = 1;
constexpr std::int32_t work_tag = 2;  // jobs, results and the stop notice

pool_state& pool() { return state_of_run().pool; }

// The run's generation that the call under way evaluates, 1 for the first.
std::int32_t generation_in_progress() { return pool().igen + 1; }

void spawn_pool(pool_state& p) {
  const pool_settings& s = p.settings;
  communicate::x_sp_c(s.program, s.workers, s.start_rotation, s.rotation);
  // A pool of up to 33 is one sub-pool: the one task list the program has always sent.
  communicate::send_task_lists(task_list_tag, s.program);
  p.once = 1;
}

// A pool never started, because the journal held every generation, has no one to tell;
// its lines are written all the same.
void tell_pool_to_stop(pool_state& p) {
  if (p.once == 1) {
    communicate::send_stop_notices(work_tag, p.settings.program);
    p.stop_sent = true;
    return;
  }
  for (std::int32_t w = 0; w < p.settings.workers; ++w) communicate::write_stop_notice_line(w);
}

}  // namespace

void set_pool(const pool_settings& settings) { pool().settings = settings; }

const pool_settings& get_pool() { return pool().settings; }

bool end_pool() {
  pool_state& p = pool();
  if (p.once == 0 || p.stop_sent) return false;
  // Marked first: should the notice itself fail and stop, nobody sends it twice.
  p.stop_sent = true;
  communicate::send_stop_notices(work_tag, p.settings.program);
  return true;
}

void subq(std::int32_t maxgen, std::int32_t ipopsize, std::int32_t nin, std::int32_t& nout,
          const communicate::real_buffer& plistin, communicate::real_buffer& plistout) {
  pool_state& p = pool();
  // Without a journal every candidate goes to the pool; with one, only those it lacks; with
  // results reused, only those whose inputs were not evaluated before.
  const farm::generation_plan plan = farm::plan_generation(generation_in_progress(), ipopsize, nin, plistin);
  communicate::snd_c = nin;
  farm::pack_jobs(plan, nin, plistin, communicate::r8_frm_p);

  if (!plan.nothing_to_evaluate()) {
    if (p.once == 0) spawn_pool(p);
    farm::name_candidates_in_queue_lines(plan.generation, plan.to_evaluate);
    communicate::x_cque_c(work_tag, p.settings.program, plan.jobs());
  }
  nout = farm::put_back_results(plan, communicate::rcv_c, communicate::r8_frm_c, plistout);
  farm::record_reused_results(plan, nout, plistout);
  if (is_last_generation(p.igen, maxgen)) tell_pool_to_stop(p);
  ++p.igen;
}

}  // namespace driver
