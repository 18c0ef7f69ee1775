// The queue's bookkeeping, without any messaging: which job is out with which worker,
// which goes out next, and what a result or a worker's end does to the jobs. The loop in
// work_queue.cpp receives and sends; this table decides. Fixed-size, so a call of the
// queue takes no storage per job.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "communicate/limits.hpp"

namespace communicate {

// What a result named after a worker does.
enum class result_kind : std::uint8_t {
  filed,              // the job the worker holds; its result is in now
  filed_late,         // sent by a worker before its end, for a job still missing its result
  duplicate,          // the worker holds a job whose result came in from elsewhere: dropped
  late_after_filed,   // sent by a worker before its end, for a job already in: dropped
  after_end_no_job,   // named after a worker that had ended holding no job: dropped
  holds_no_job,       // named after a worker that holds no job and never ended: a fault
  earlier_call,       // the answer to a job of an earlier call, still computed at its end
                      // (tail copies only): dropped
};

struct result_verdict {
  result_kind kind;
  std::int32_t job;  // the job concerned, 0 for after_end_no_job, holds_no_job, earlier_call
  // filed: the answer came from the worker that held the job as its tail copy;
  // duplicate, earlier_call: the job answered had a tail copy, so the answer lost a race.
  bool copy = false;
};

// What the end of a worker does.
enum class end_kind : std::uint8_t {
  not_in_pool,   // no worker of the pool
  held_no_job,   // it held no job whose result is missing
  job_requeued,  // its job waits to go out again
  job_still_out,  // its job is still computed by the other worker that holds a copy of it
};

struct end_verdict {
  end_kind kind;
  std::int32_t job;  // the job handed back, 0 otherwise
};

class job_table {
 public:
  // Jobs 1..jobs on workers 0..workers-1, all alive, nothing out. jobs <= max_jobs,
  // workers <= max_workers.
  //
  // With tail copies, once every job is out an idle worker may take a copy of a job still
  // out (job_to_copy), and the call is finished as soon as every result is in: a worker
  // still computing the losing copy of a job then answers in a later call, and takes
  // nothing until that answer (earlier_call) has come in.
  void start(std::int32_t jobs, std::int32_t workers, bool tail_copies = false);

  // A worker known to have ended before the call: it gets nothing.
  void mark_ended(std::int32_t w);

  // The next job to go out, 0 when none is left: a job handed back comes first, lowest
  // number first, then the next one never handed out. The job is then out with no
  // worker until hand_out names one.
  std::int32_t next_job();
  void hand_out(std::int32_t job, std::int32_t w);

  // A result named after worker w. from_ended_task: it came from a task that held that
  // index before it ended and was replaced, so it is read as an answer after an end.
  result_verdict take_result(std::int32_t w, bool from_ended_task = false);
  end_verdict take_end(std::int32_t w);

  // A new task has taken the index of ended worker w: alive again, holding no job.
  void revive(std::int32_t w);

  // A job handed back that must not go out again; it stays missing unless an answer sent
  // before an end still comes in.
  void hold_back(std::int32_t job);
  bool has_result(std::int32_t job) const { return holder_[index(job - 1)] == result_in; }

  // A worker that is alive and holds no job, or -1.
  std::int32_t idle_worker() const;
  bool idle(std::int32_t w) const { return alive(w) && held_[index(w)] == 0 && !owes_[index(w)]; }

  // With tail copies and no job left to hand out: the job that has been out the longest
  // (sent_us[w]: when worker w was sent its job) among those with no copy yet and no
  // result, and the worker that holds it; job 0 when there is none.
  struct copy_choice {
    std::int32_t job = 0;
    std::int32_t first_worker = -1;
  };
  copy_choice job_to_copy(std::span<const std::int64_t> sent_us) const;
  // A copy of `job` is out with worker w too; a job is copied once at most.
  void hand_out_copy(std::int32_t job, std::int32_t w);
  bool copied(std::int32_t job) const { return copied_[index(job - 1)]; }
  // Worker w computes something: a job of this call, or one of an earlier call.
  bool busy(std::int32_t w) const { return alive(w) && (held_[index(w)] != 0 || owes_[index(w)]); }

  bool alive(std::int32_t w) const { return in_pool(w) && alive_[index(w)]; }
  bool in_pool(std::int32_t w) const { return w >= 0 && w < workers_; }
  std::int32_t job_of(std::int32_t w) const { return in_pool(w) ? held_[index(w)] : 0; }
  // Whether the job went out again after a worker ended holding it.
  bool handed_on(std::int32_t job) const { return handed_on_[index(job - 1)]; }

  std::int32_t jobs() const { return jobs_; }
  std::int32_t results_in() const { return results_in_; }
  std::int32_t workers_alive() const { return workers_alive_; }
  bool jobs_left_to_hand_out() const { return jobindex_ < jobs_ || handed_back_count_ > 0; }
  // Every result is in and no worker still computes a copy of a job whose result came
  // from elsewhere, so every worker waits for its next job.
  bool finished() const;

 private:
  static constexpr std::int32_t not_handed_out = -1;
  static constexpr std::int32_t result_in = -2;
  static constexpr std::int32_t handed_back = -3;
  static constexpr std::int32_t out_unassigned = -4;
  static constexpr std::int32_t held_back = -5;

  static std::size_t index(std::int32_t i) { return static_cast<std::size_t>(i); }
  std::int32_t& holder(std::int32_t job) { return holder_[index(job - 1)]; }
  std::int32_t file(std::int32_t job);
  // A live worker other than the one just ended still computes the job.
  bool computed_elsewhere(std::int32_t job) const;

  std::int32_t jobs_ = 0;
  std::int32_t workers_ = 0;
  std::int32_t jobindex_ = 0;  // jobs handed out for the first time so far
  std::int32_t handed_back_count_ = 0;
  std::int32_t results_in_ = 0;
  std::int32_t workers_alive_ = 0;
  // Job k in [k - 1]: not_handed_out, result_in, handed_back, out_unassigned, held_back, or the
  // index of the worker that last got it.
  std::array<std::int32_t, max_jobs> holder_{};
  std::array<bool, max_jobs> handed_on_{};
  std::array<std::int32_t, max_workers> held_{};          // the job each worker computes, 0: none
  std::array<std::int32_t, max_workers> held_at_end_{};   // the job a worker held at its end
  std::array<bool, max_workers> alive_{};
  // Tail copies.
  bool tail_copies_ = false;
  std::array<bool, max_jobs> copied_{};         // a copy of the job went out in this call
  std::array<bool, max_workers> holds_copy_{};  // the worker's job is a copy
  std::array<bool, max_workers> owes_{};        // computing a job of an earlier call
  std::array<bool, max_workers> owes_copy_{};   // and that job had a copy
};

}  // namespace communicate
