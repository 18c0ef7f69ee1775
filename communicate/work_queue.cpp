// The queue hands the next job to whichever worker answered, as named by the index in
// the result message rather than by the message's sender, and files every result under
// the job that worker holds, so arrival order never decides where a result lands. A
// worker that ends gives its job back to the queue, so a death costs time, not results.
#include "communicate/work_queue.hpp"

#include <pvm3.h>

#include <algorithm>
#include <array>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "communicate/fatal_line.hpp"
#include "communicate/hostutil/fbuff.hpp"
#include "communicate/messages.hpp"
#include "communicate/process_table.hpp"
#include "communicate/pvm_failure.hpp"
#include "communicate/result_count.hpp"
#include "communicate/state.hpp"
#include "communicate/task_exits.hpp"
#include "textio/textio.hpp"

namespace communicate {

namespace {

constexpr std::int32_t not_handed_out = -1;
constexpr std::int32_t result_in = -2;
constexpr std::int32_t handed_back = -3;  // its worker ended holding it; it goes out again
constexpr std::int32_t job_flag = 1;      // every job's data message carries a count and reals
constexpr std::string_view operation = "x_cque_c";

// Slot k (1-based) in [k - 1]: not_handed_out, result_in, handed_back, or the index of
// the worker that holds job k. Reset at the start of every call.
std::array<std::int32_t, max_jobs> jobline;

std::int32_t& slot(std::int32_t k) { return jobline[static_cast<std::size_t>(k - 1)]; }

// One call's bookkeeping beside the job table.
struct queue_call {
  const procinfo& pool;
  std::int32_t msgtype;
  std::int32_t ipsz;
  std::int32_t jobindex = 0;     // jobs handed out for the first time so far
  std::int32_t results_in = 0;
  std::int32_t handed_back_count = 0;
  std::int32_t workers_alive = 0;
  // The job each worker held when it ended (0: none), so that a result it sent just
  // before its end is still known for what it is.
  std::array<std::int32_t, task_slots> held_at_end{};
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

bool alive(const queue_call& q, std::int32_t w) { return !has_ended(task(q, w)); }

// The worker index of a task of the pool, or -1.
std::int32_t worker_of(const queue_call& q, std::int32_t tid) {
  for (std::int32_t w = 0; w < q.pool.nproc; ++w) {
    if (task(q, w) == tid) return w;
  }
  return -1;
}

// The job worker w holds, or 0. Slots beyond ipsz never hold a job, and a negative
// index is no worker at all (it must not pass for the marks of jobs not out or done).
std::int32_t job_held_by(const queue_call& q, std::int32_t w) {
  if (w < 0) return 0;
  for (std::int32_t k = 1; k <= q.ipsz; ++k) {
    if (slot(k) == w) return k;
  }
  return 0;
}

void send_job(queue_call& q, std::int32_t k, std::int32_t w) {
  const auto count = static_cast<std::size_t>(snd_c);
  wire::build_data(job_flag, std::span<const double>(r8_frm_p).subspan(static_cast<std::size_t>(k - 1) * count, count));
  wire::send_to(task(q, w), q.msgtype);
  // A task that is gone already is reported by the daemon, and its job handed on then;
  // any other failure means the virtual machine cannot carry the job at all.
  if (info < 0 && info != PvmNoTask) stop_on_pvm_failure(textio::stdout_unit, operation, "send", info);
  slot(k) = w;
}

// The next job to go out, 0 when none is left: a job handed back comes first, lowest
// number first, then the next one never handed out.
std::int32_t next_job(queue_call& q) {
  if (q.handed_back_count > 0) {
    for (std::int32_t k = 1; k <= q.jobindex; ++k) {
      if (slot(k) != handed_back) continue;
      --q.handed_back_count;
      return k;
    }
  }
  if (q.jobindex < q.ipsz) return ++q.jobindex;
  return 0;
}

void hand_next_job(queue_call& q, std::int32_t w) {
  if (const std::int32_t k = next_job(q); k != 0) send_job(q, k, w);
}

// A worker that is alive and holds no job, or -1.
std::int32_t idle_worker(const queue_call& q) {
  for (std::int32_t w = 0; w < q.pool.nproc; ++w) {
    if (alive(q, w) && job_held_by(q, w) == 0) return w;
  }
  return -1;
}

void log_line(std::initializer_list<textio::free_item> line) {
  textio::write_free(log_unit, line);
  fbuff();
}

// Tasks whose end is on the log already; an end reported between two calls is logged by
// the next call. Grows only when a worker ends.
std::vector<std::int32_t> logged_ends;

void log_end_without_job(std::int32_t w, std::int32_t tid) {
  log_line({"x_cque_c: worker", w, "ended holding no job; tid=", tid});
  logged_ends.push_back(tid);
}

void log_ends_since_last_call(const queue_call& q) {
  for (std::int32_t w = 0; w < q.pool.nproc; ++w) {
    const std::int32_t tid = task(q, w);
    if (has_ended(tid) && std::find(logged_ends.begin(), logged_ends.end(), tid) == logged_ends.end()) {
      log_end_without_job(w, tid);
    }
  }
}

void on_worker_end(queue_call& q, std::int32_t tid) {
  const std::int32_t w = worker_of(q, tid);
  if (w < 0) return;  // not one of this pool's tasks
  --q.workers_alive;
  const std::int32_t k = job_held_by(q, w);
  if (k == 0) {
    log_end_without_job(w, tid);
    return;
  }
  logged_ends.push_back(tid);
  log_line({"x_cque_c: worker", w, "ended; job", k, "requeued; tid=", tid});
  slot(k) = handed_back;
  ++q.handed_back_count;
  q.held_at_end[static_cast<std::size_t>(w)] = k;
  if (const std::int32_t idle = idle_worker(q); idle >= 0) hand_next_job(q, idle);
}

// The job of a result from a worker that has ended: the job it held, when that job still
// waits to go out again (it is taken off the queue); 0 when the job went out again or is
// in already, so the result is not needed.
std::int32_t job_of_late_result(queue_call& q, std::int32_t w) {
  const std::int32_t k = q.held_at_end[static_cast<std::size_t>(w)];
  if (slot(k) == handed_back) {
    --q.handed_back_count;
    log_line({"x_cque_c: job", k, "result came after worker", w, "ended; taken"});
    return k;
  }
  log_line({"x_cque_c: job", k, "result came after worker", w, "ended; dropped"});
  return 0;
}

bool jobs_left_to_hand_out(const queue_call& q) { return q.jobindex < q.ipsz || q.handed_back_count > 0; }

bool is_from_ended_worker(const queue_call& q, std::int32_t w) {
  return w >= 0 && w < q.pool.nproc && !alive(q, w);
}

// A result named after a worker whose end is known is what it sent before its end, read
// after the daemon's report. Its job was handed on when the end was reported, in this
// call or an earlier one, so the result is taken only while that job still waits to go
// out again.
void on_result(queue_call& q) {
  who = wire::read_result_sender();
  std::int32_t k = job_held_by(q, who);
  if (k == 0 && is_from_ended_worker(q, who)) {
    if (q.held_at_end[static_cast<std::size_t>(who)] == 0) {
      log_line({"x_cque_c: result from worker", who, "after its end; dropped"});
      return;
    }
    k = job_of_late_result(q, who);
    if (k == 0) return;
  }
  if (k == 0) {
    if (jobs_left_to_hand_out(q)) stop_with({"ERROR TRAP1: x_cdat_c k=", q.ipsz + 1});
    stop_with({"ERROR TRAP2: x_cdat_c who=", who});
  }
  slot(k) = result_in;
  wire::read_result_values(rcv_c, r8_frm_c, k - 1, operation, "job=", k);
  check_result_count(rcv_c, who, k);
  ++q.results_in;
  if (alive(q, who)) hand_next_job(q, who);
}

// With no worker left, only results already under way can still come in.
void stop_if_no_worker_left(const queue_call& q) {
  if (q.workers_alive > 0 || pvm_probe(-1, q.msgtype) > 0) return;
  stop_with({"ERROR x_cque_c: no worker left, results missing=", q.ipsz - q.results_in});
}

}  // namespace

void x_cque_c(std::int32_t msgtype, std::string_view exec, std::int32_t ipsz) {
  const procinfo& pool = p_info(findelm(exec));
  if (ipsz <= 0) return;
  check_call(pool, ipsz);
  jobline.fill(not_handed_out);
  start_result_count();
  queue_call q{pool, msgtype, ipsz};

  // Ends reported since the last call: those workers get nothing.
  take_waiting_exit_reports();
  log_ends_since_last_call(q);
  for (std::int32_t w = 0; w < pool.nproc; ++w) q.workers_alive += alive(q, w) ? 1 : 0;

  // One job for each worker, in index order, as far as the jobs go.
  for (std::int32_t w = 0; w < pool.nproc && q.jobindex < ipsz; ++w) {
    if (alive(q, w)) hand_next_job(q, w);
  }

  wire::read_on_behalf_of(operation, textio::stdout_unit);
  while (q.results_in < ipsz) {
    stop_if_no_worker_left(q);
    const std::int32_t ended = receive_message_or_end(-1, msgtype, operation, textio::stdout_unit);
    if (ended != 0) {
      on_worker_end(q, ended);
    } else {
      on_result(q);
    }
  }
}

}  // namespace communicate
