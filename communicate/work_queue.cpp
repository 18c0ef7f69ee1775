// The queue hands the next job to whichever worker answered, as named by the index in
// the result message rather than by the message's sender, and files every result under
// the job that worker holds, so arrival order never decides where a result lands. A
// worker that ends gives its job back to the queue, so a death costs time, not results.
// What a result or an end does to the jobs is the job table's to decide (job_table.hpp);
// this loop receives, sends, and tells the observers (run_events.hpp) what happened.
#include "communicate/work_queue.hpp"

#include <pvm3.h>

#include <algorithm>
#include <cstdio>
#include <array>
#include <csignal>
#include <cstdlib>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "communicate/fatal_line.hpp"
#include "communicate/queue/job_attempts.hpp"
#include "communicate/queue/job_deadlines.hpp"
#include "communicate/queue/job_table.hpp"
#include "communicate/master_reset.hpp"
#include "communicate/messages.hpp"
#include "communicate/process_table.hpp"
#include "communicate/pvm_failure.hpp"
#include "communicate/queue/queue_settings.hpp"
#include "communicate/queue/respawn.hpp"
#include "communicate/queue/result_count.hpp"
#include "communicate/queue/run_events.hpp"
#include "communicate/spawn.hpp"
#include "communicate/state.hpp"
#include "communicate/queue/task_exits.hpp"
#include "textio/fault_stop.hpp"
#include "textio/textio.hpp"

namespace communicate {

namespace {

constexpr std::int32_t job_flag = 1;  // every job's data message carries a count and reals
constexpr std::string_view operation = "x_cque_c";

job_table table;
std::int32_t calls = 0;  // the queue's calls in this process: the generation observers see
job_attempts attempts;   // the workers each candidate has ended, over the whole run

constexpr std::int64_t us_per_s = 1000000;

// One call's bookkeeping beside the job table.
struct queue_call {
  procinfo& pool;  // a replaced worker's new task goes into its slot
  std::int32_t msgtype;
  std::int32_t ipsz;
  std::int32_t generation;
  queue_settings settings;
  job_deadlines deadlines;
  std::array<std::int64_t, task_slots> sent_us{};  // when each worker was sent its last job
  std::int32_t refused_job = 0;  // a job that has ended too many workers to go out again
};

[[noreturn]] void stop_with(std::initializer_list<textio::free_item> line) {
  stop_with_line(textio::stdout_unit, line);
}

// Refuses, before anything is sent, a call whose jobs do not fit the job table or the
// input buffer, or that has no task to run them on.
void check_call(const procinfo& pool, std::int32_t ipsz) {
  if (ipsz > max_jobs) {
    stop_with({"ERROR x_cque_c: population above the job table (" + std::to_string(max_jobs) + "), ipsz=", ipsz});
  }
  if (snd_c < 0 || std::int64_t{ipsz} * snd_c > max_reals) {
    stop_with({"ERROR x_cque_c: jobs beyond r8_frm_p, snd_c=", snd_c, " ipsz=", ipsz});
  }
  if (pool.nproc <= 0) stop_with({"ERROR x_cque_c: no task in the pool for the jobs, ipsz=", ipsz});
}

std::int32_t task(const queue_call& q, std::int32_t w) { return q.pool.tids[static_cast<std::size_t>(w)]; }

// The worker index of a task of the pool, or -1.
std::int32_t worker_of(const queue_call& q, std::int32_t tid) {
  for (std::int32_t w = 0; w < q.pool.nproc; ++w) {
    if (task(q, w) == tid) return w;
  }
  return -1;
}

void send_job(queue_call& q, std::int32_t k, std::int32_t w) {
  const auto count = static_cast<std::size_t>(snd_c);
  wire::build_data(job_flag, std::span<const double>(r8_frm_p).subspan(static_cast<std::size_t>(k - 1) * count, count));
  wire::send_to(task(q, w), q.msgtype);
  // A task that is gone already is reported by the daemon, and its job handed on then;
  // any other failure means the virtual machine cannot carry the job at all.
  if (info < 0 && info != PvmNoTask) stop_on_pvm_failure(textio::stdout_unit, operation, "send", info);
  table.hand_out(k, w);
  const std::int64_t now = run_microseconds();
  q.sent_us[static_cast<std::size_t>(w)] = now;
  tell(&run_observer::job_sent,
       job_event{q.generation, k, w, task(q, w), spawned_host(task(q, w)), table.handed_on(k), now});
}

void hand_next_job(queue_call& q, std::int32_t w) {
  if (const std::int32_t k = table.next_job(); k != 0) send_job(q, k, w);
}

// Jobs go to idle workers as long as both are left: a job handed back, or a new task in
// the place of one that ended.
void hand_jobs_to_idle_workers(queue_call& q) {
  for (std::int32_t idle = table.idle_worker(); idle >= 0 && table.jobs_left_to_hand_out(); idle = table.idle_worker()) {
    hand_next_job(q, idle);
  }
}

std::span<const double> input_of(std::int32_t k) {
  const auto count = static_cast<std::size_t>(snd_c);
  return std::span<const double>(r8_frm_p).subspan(static_cast<std::size_t>(k - 1) * count, count);
}

end_event end_of(const queue_call& q, std::int32_t w, std::int32_t job) {
  const std::int64_t sent = job != 0 ? q.sent_us[static_cast<std::size_t>(w)] : 0;
  return {q.generation, w, task(q, w), spawned_host(task(q, w)), job, sent, run_microseconds()};
}

// Tasks whose end has been told already; an end reported between two calls is told by
// the next call. Grows only when a worker ends.
std::vector<std::int32_t> told_ends;

void tell_end(const queue_call& q, std::int32_t w, std::int32_t job) {
  told_ends.push_back(task(q, w));
  tell(&run_observer::worker_ended, end_of(q, w, job));
}

// With replacements asked for, a new task takes the ended worker's index and is alive
// from now on; without, the worker stays out.
void replace_if_asked(queue_call& q, std::int32_t w) {
  if (!q.settings.respawn) return;
  const std::int32_t ended_tid = task(q, w);
  const replacement made = replace_worker(q.pool, w);
  if (made.tid != 0) table.revive(w);
  tell(&run_observer::worker_replaced, replace_event{q.generation, w, ended_tid, made.tid,
                                                     made.tid != 0 ? spawned_host(made.tid) : std::string_view(),
                                                     made.used_up, run_microseconds()});
}

void take_ends_since_last_call(queue_call& q) {
  take_waiting_exit_reports();
  for (std::int32_t w = 0; w < q.pool.nproc; ++w) {
    const std::int32_t tid = task(q, w);
    if (!has_ended(tid)) continue;
    table.mark_ended(w);
    if (std::find(told_ends.begin(), told_ends.end(), tid) != told_ends.end()) continue;
    tell_end(q, w, 0);
    replace_if_asked(q, w);
  }
}

// A candidate that has ended as many workers as a run allows goes out no more. The run
// stops once no answer to it can still be waiting (stop_if_candidate_refused).
void count_attempt(queue_call& q, std::int32_t w, std::int32_t tid, std::int32_t k) {
  if (q.settings.max_attempts == unlimited_attempts) return;
  const auto ended = attempts.note_end(input_of(k), ended_worker{w, tid});
  if (std::ssize(ended) < q.settings.max_attempts) return;
  table.hold_back(k);
  q.refused_job = k;
}

void on_worker_end(queue_call& q, std::int32_t tid) {
  const std::int32_t w = worker_of(q, tid);
  const end_verdict verdict = table.take_end(w);
  if (verdict.kind == end_kind::not_in_pool) return;
  tell_end(q, w, verdict.job);
  if (verdict.kind == end_kind::job_requeued) count_attempt(q, w, tid, verdict.job);
  // A run about to stop for a refused candidate starts no new task.
  if (q.refused_job == 0) replace_if_asked(q, w);
  hand_jobs_to_idle_workers(q);
}

// A worker past its deadline may loop, sleep or be stopped: it is killed the surest way
// (SIGKILL reaches a stopped process too), then told to the daemon as ended, and its job
// goes the way of any job whose worker ended.
void end_overdue_workers(queue_call& q) {
  const std::int64_t now = run_microseconds();
  const auto sent = std::span<const std::int64_t>(q.sent_us).first(static_cast<std::size_t>(q.pool.nproc));
  for (std::int32_t w = q.deadlines.overdue(table, sent, now); w >= 0; w = q.deadlines.overdue(table, sent, now)) {
    const std::int32_t tid = task(q, w);
    tell(&run_observer::job_timed_out, timeout_event{q.generation, w, tid, spawned_host(tid), table.job_of(w),
                                                     q.settings.job_timeout_seconds,
                                                     q.sent_us[static_cast<std::size_t>(w)], now});
    info = pvm_sendsig(tid, SIGKILL);
    info = pvm_kill(tid);
    note_task_ended(tid);
    on_worker_end(q, tid);
  }
}

// Results filed since the process started, over every call: none at all when every
// worker ended means the pool never got past its start-up.
std::int64_t results_filed_in_run = 0;

void file_result(queue_call& q, std::int32_t w, std::int32_t k, bool after_end) {
  wire::read_result_values(rcv_c, r8_frm_c, k - 1, operation, "job=", k);
  check_result_count(rcv_c, w, k);
  ++results_filed_in_run;
  const auto count = static_cast<std::size_t>(rcv_c);
  const std::span<const double> values = std::span<const double>(r8_frm_c).subspan(static_cast<std::size_t>(k - 1) * count, count);
  tell(&run_observer::result_filed,
       result_event{q.generation, k, w, task(q, w), spawned_host(task(q, w)), table.handed_on(k), after_end,
                    q.sent_us[static_cast<std::size_t>(w)], run_microseconds(), values});
}

void drop_result(const queue_call& q, std::int32_t w, std::int32_t k, drop_reason reason) {
  tell(&run_observer::result_dropped, drop_event{q.generation, k, w, task(q, w), reason, run_microseconds()});
}

// The task that sent the active receive buffer.
std::int32_t sender_of_received() {
  int bytes = 0, tag = 0, source = 0;
  if (pvm_bufinfo(pvm_getrbuf(), &bytes, &tag, &source) < 0) return 0;
  return source;
}

// A result named after a worker whose end is known is what it sent before its end, read
// after the daemon's report: it is the job's result while that result is still missing,
// whether or not the job has gone out again meanwhile.

void on_result(queue_call& q) {
  who = wire::read_result_sender();
  // A task replaced under this index answers as an ended worker; one replaced before it
  // holds nothing of this run any more.
  const former_task former = q.settings.respawn ? former_task_of(sender_of_received()) : former_task{};
  const bool from_ended_task = former.worker >= 0 && former.worker == who;
  if (from_ended_task && !former.last) {
    drop_result(q, who, 0, drop_reason::after_end_no_job);
    return;
  }
  const result_verdict verdict = table.take_result(who, from_ended_task);
  switch (verdict.kind) {
    case result_kind::filed: file_result(q, who, verdict.job, false); break;
    case result_kind::filed_late: file_result(q, who, verdict.job, true); break;
    case result_kind::duplicate: drop_result(q, who, verdict.job, drop_reason::duplicate); break;
    case result_kind::late_after_filed: drop_result(q, who, verdict.job, drop_reason::late_after_filed); break;
    case result_kind::after_end_no_job: drop_result(q, who, 0, drop_reason::after_end_no_job); break;
    case result_kind::holds_no_job:
      if (table.jobs_left_to_hand_out()) stop_with({"ERROR TRAP1: x_cdat_c k=", q.ipsz + 1});
      stop_with({"ERROR TRAP2: x_cdat_c who=", who});
  }
  if (table.alive(who) && !from_ended_task) hand_next_job(q, who);
}

// A pool that never answered at all failed at start-up (a log directory it cannot make,
// a library it cannot load): where such a worker says why is the user's next question.
// Told on standard error after the stop line, which stays the last line written for
// whoever takes over the stop.
constexpr const char* start_up_hint =
    "x_cque_c: every worker ended before any answered; a worker that fails at start-up writes why in its log, "
    "in the directory its log variable names (FARM_LOGDIR for vx), or in fort.99 in its working directory "
    "(wd= in the PVM hostfile, default $HOME) when that directory cannot be made\n";

// vx's log directory, named in the master's environment (and exported to the workers),
// that no worker can take: the directory and the "/" after it must fit its field.
std::optional<std::string> too_long_log_directory() {
  const char* value = std::getenv("FARM_LOGDIR");
  if (value == nullptr) return std::nullopt;
  const std::string dir(trimmed(value));
  const bool fits = dir.size() < env_width || (dir.size() == env_width && dir.back() == '/');
  if (fits) return std::nullopt;
  return "x_cque_c: FARM_LOGDIR " + dir + " is " + std::to_string(dir.size()) +
         " characters long; a worker's log directory takes at most " + std::to_string(env_width - 1) +
         " (name a shorter one)\n";
}

void tell_where_start_up_errors_go() {
  std::fputs(start_up_hint, stderr);
  if (const std::optional<std::string> too_long = too_long_log_directory()) std::fputs(too_long->c_str(), stderr);
  std::fflush(stderr);
}

// With no worker left, only results already under way can still come in.
void stop_if_no_worker_left(const queue_call& q) {
  if (table.workers_alive() > 0 || pvm_probe(-1, q.msgtype) > 0) return;
  const std::initializer_list<textio::free_item> line{"ERROR x_cque_c: no worker left, results missing=",
                                                      q.ipsz - table.results_in()};
  if (results_filed_in_run > 0) stop_with(line);
  textio::write_free(textio::stdout_unit, line);
  tell_where_start_up_errors_go();
  textio::stop_on_fault(textio::stdout_unit, "");  // the line is out already
}

// The line names the candidate as the program knows it (set_job_namer) and every worker
// it ended, so that the candidate can be found and run on its own.
[[noreturn]] void stop_for_refused(const queue_call& q) {
  const std::int32_t k = q.refused_job;
  std::string line = "ERROR x_cque_c: " + job_name(k) + " ended " + std::to_string(q.settings.max_attempts) +
                     " workers, as many as a candidate may:";
  const char* separator = " ";
  for (const ended_worker& e : attempts.ended_by(input_of(k))) {
    line += separator + ("worker " + std::to_string(e.worker) + " tid=" + std::to_string(e.tid));
    separator = ", ";
  }
  // Written whole, not folded at the free-format width: the line is to be searched for.
  textio::stop_on_fault_text(textio::stdout_unit, " " + line);
}

// An answer sent before one of those ends may still be waiting; only without one does the
// run stop.
void stop_if_candidate_refused(queue_call& q) {
  if (q.refused_job == 0) return;
  if (table.has_result(q.refused_job)) {
    q.refused_job = 0;
    return;
  }
  if (pvm_probe(-1, q.msgtype) > 0) return;
  stop_for_refused(q);
}

generation_event generation_of(const queue_call& q) {
  return {q.generation, q.ipsz, table.workers_alive(), run_microseconds()};
}

}  // namespace

void reset_part::work_queue() {
  table = job_table();
  calls = 0;
  attempts = job_attempts();
  told_ends.clear();
  results_filed_in_run = 0;
}

void x_cque_c(std::int32_t msgtype, std::string_view exec, std::int32_t ipsz) {
  procinfo& pool = p_info(findelm(exec));
  if (ipsz <= 0) return;
  check_call(pool, ipsz);
  table.start(ipsz, pool.nproc);
  start_result_count();
  const queue_settings& settings = get_queue_settings();
  queue_call q{pool, msgtype, ipsz, ++calls, settings, job_deadlines(std::int64_t{settings.job_timeout_seconds} * us_per_s)};

  // Ends reported since the last call: those workers get nothing.
  take_ends_since_last_call(q);
  tell(&run_observer::generation_started, generation_of(q));

  // One job for each worker, in index order, as far as the jobs go.
  for (std::int32_t w = 0; w < pool.nproc; ++w) {
    if (table.alive(w)) hand_next_job(q, w);
  }

  wire::read_on_behalf_of(operation, textio::stdout_unit);
  const auto sent = std::span<const std::int64_t>(q.sent_us).first(static_cast<std::size_t>(pool.nproc));
  while (!table.finished()) {
    stop_if_candidate_refused(q);
    stop_if_no_worker_left(q);
    const std::optional<std::int64_t> due = q.deadlines.earliest(table, sent);
    const std::int32_t got =
        receive_message_or_end(-1, msgtype, operation, textio::stdout_unit, due.value_or(no_deadline));
    if (got == receive_timed_out) {
      end_overdue_workers(q);
    } else if (got != 0) {
      on_worker_end(q, got);
    } else {
      on_result(q);
    }
  }
  tell(&run_observer::generation_done, generation_of(q));
}

}  // namespace communicate
