// The queue hands the next job to whichever worker answered, as named by the index in
// the result message rather than by the message's sender, and files every result under
// the job that worker holds, so arrival order never decides where a result lands.
#include "communicate/work_queue.hpp"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "communicate/fatal_line.hpp"
#include "communicate/messages.hpp"
#include "communicate/process_table.hpp"
#include "communicate/state.hpp"
#include "textio/textio.hpp"

namespace communicate {

namespace {

constexpr std::int32_t not_handed_out = -1;
constexpr std::int32_t result_in = -2;
constexpr std::int32_t job_flag = 1;  // every job's data message carries a count and reals

// Slot k (1-based) in [k - 1]: not_handed_out, result_in, or the index of the worker
// that holds job k. Reset at the start of every call.
std::array<std::int32_t, max_jobs> jobline;

std::int32_t& slot(std::int32_t k) { return jobline[static_cast<std::size_t>(k - 1)]; }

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

void send_job(const procinfo& pool, std::int32_t k, std::int32_t w, std::int32_t msgtype) {
  const auto count = static_cast<std::size_t>(snd_c);
  wire::build_data(job_flag, std::span<const double>(r8_frm_p).subspan(static_cast<std::size_t>(k - 1) * count, count));
  wire::send_to(pool.tids[static_cast<std::size_t>(w)], msgtype);
  slot(k) = w;
}

// The tasks of the workers that hold a job: an answer is owed by each of them.
std::span<const std::int32_t> tasks_holding_jobs(const procinfo& pool, std::int32_t ipsz, tid_list& room) {
  std::size_t n = 0;
  for (std::int32_t k = 1; k <= ipsz && n < room.size(); ++k) {
    if (slot(k) >= 0) room[n++] = pool.tids[static_cast<std::size_t>(slot(k))];
  }
  return std::span<const std::int32_t>(room).first(n);
}

// Waits for the next result and returns the job its worker holds, marked as in, or 0
// when that worker holds none. Slots beyond ipsz never hold a job, and a negative index
// is no worker at all (it must not pass for the marks of jobs not out or done).
std::int32_t next_result_job(const procinfo& pool, std::int32_t msgtype, std::int32_t ipsz) {
  tid_list owing;
  wire::receive_from(-1, msgtype, tasks_holding_jobs(pool, ipsz, owing), "x_cque_c", textio::stdout_unit);
  who = wire::read_result_sender();
  if (who < 0) return 0;
  for (std::int32_t k = 1; k <= ipsz; ++k) {
    if (slot(k) != who) continue;
    slot(k) = result_in;
    return k;
  }
  return 0;
}

void store_result(std::int32_t job) { wire::read_result_values(rcv_c, r8_frm_c, job - 1, "x_cque_c", "job=", job); }

}  // namespace

void x_cque_c(std::int32_t msgtype, std::string_view exec, std::int32_t ipsz) {
  const procinfo& pool = p_info(findelm(exec));
  if (ipsz <= 0) return;
  check_call(pool, ipsz);
  jobline.fill(not_handed_out);

  // A population smaller than the pool leaves the workers above it without a job.
  const std::int32_t first_round = std::min(pool.nproc, ipsz);
  std::int32_t jobindex = 0;
  for (std::int32_t w = 0; w < first_round; ++w) send_job(pool, ++jobindex, w, msgtype);

  while (jobindex < ipsz) {
    const std::int32_t job = next_result_job(pool, msgtype, ipsz);
    if (job == 0) stop_with({"ERROR TRAP1: x_cdat_c k=", ipsz + 1});
    store_result(job);
    send_job(pool, ++jobindex, who, msgtype);
  }

  // Every worker that got a job holds exactly one now.
  for (std::int32_t n = 0; n < first_round; ++n) {
    const std::int32_t job = next_result_job(pool, msgtype, ipsz);
    if (job == 0) stop_with({"ERROR TRAP2: x_cdat_c who=", who});
    store_result(job);
  }
}

}  // namespace communicate
