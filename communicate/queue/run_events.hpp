// What the pool and the queue do, told to observers as it happens: the pool started, a
// generation begun, a job sent, a result filed or dropped, a worker ended, a generation
// done. The queue's own lines on the log are the first observer (queue_log.cpp); progress,
// records and traces of a run are others, registered by the program.
//
// Observers are called in the order they were added, on the master's one thread, in the
// middle of the queue: they must not receive or send on the queue's tag. Events are
// handed over by reference and live only for the call; nothing in them is allocated.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace communicate {

// Microseconds on the run's one monotonic clock, counted from the start of the process.
std::int64_t run_microseconds();

struct pool_event {
  std::string_view program;
  std::span<const std::int32_t> tids;          // worker w is tids[w]
  std::span<const std::string_view> hosts;     // the host worker w was started on
  std::int64_t at_us;
};

struct generation_event {
  std::int32_t generation;  // 1 for the queue's first call in this process
  std::int32_t jobs;
  std::int32_t workers_alive;
  std::int64_t at_us;
};

// Job k is candidate k of the generation.
struct job_event {
  std::int32_t generation;
  std::int32_t job;
  std::int32_t worker;
  std::int32_t tid;
  std::string_view host;  // empty when the pool was not started by x_sp_c
  bool handed_on;         // the job went out before, to a worker that ended holding it
  std::int64_t at_us;
  std::int32_t copy_of = -1;  // a tail copy: the worker that holds the job already; -1: none
};

struct result_event {
  std::int32_t generation;
  std::int32_t job;
  std::int32_t worker;  // the worker whose answer was filed
  std::int32_t tid;
  std::string_view host;
  bool handed_on;       // the job had been handed on after a worker's end
  bool after_end;       // the answer was read after the worker's end was reported
  std::int64_t sent_us;  // when that worker was sent the job
  std::int64_t at_us;
  std::span<const double> values;
  bool copied = false;    // a tail copy of the job went out to a second worker
  bool copy_won = false;  // and the answer filed is the copy's
};

enum class drop_reason : std::uint8_t {
  duplicate,           // the job's result had come from a worker that ended
  late_after_filed,    // sent before its worker's end, the job's result already in
  after_end_no_job,    // named after a worker that ended holding no job
  copy_lost,           // one of the two answers to a job with a tail copy: the other came first
  earlier_generation,  // the answer to a job of an earlier call whose result came from elsewhere
};

struct drop_event {
  std::int32_t generation;
  std::int32_t job;  // 0 for after_end_no_job, and for an answer to an earlier call's job
  std::int32_t worker;
  std::int32_t tid;
  drop_reason reason;
  std::int64_t at_us;
  std::string_view host = {};
  std::int64_t sent_us = 0;  // when the worker was sent what it answered
};

struct end_event {
  std::int32_t generation;  // the call that took the end in
  std::int32_t worker;
  std::int32_t tid;
  std::string_view host;
  std::int32_t job_requeued;  // the job it held, which goes out again; 0: none
  std::int64_t job_sent_us;   // when it was sent that job; 0 with no job
  std::int64_t at_us;
  std::int32_t job_still_out = 0;  // the job it held goes on with its tail copy; 0: none
};

// A worker held its job past the time limit and is killed; its end follows as
// worker_ended, and its job goes out again.
struct timeout_event {
  std::int32_t generation;
  std::int32_t worker;
  std::int32_t tid;
  std::string_view host;
  std::int32_t job;  // 0: a job of an earlier call, still computed (tail copies)
  std::int32_t limit_seconds;
  std::int64_t job_sent_us;
  std::int64_t at_us;
};

// An ended worker's index taken by a new task, or left empty.
struct replace_event {
  std::int32_t generation;
  std::int32_t worker;
  std::int32_t ended_tid;
  std::int32_t new_tid;    // 0: no new task, see used_up
  std::string_view host;   // where the new task runs; empty without one
  bool used_up;            // no replacement left in this run
  std::int64_t at_us;
};

class run_observer {
 public:
  virtual ~run_observer() = default;
  virtual void pool_started(const pool_event&) {}
  virtual void generation_started(const generation_event&) {}
  virtual void job_sent(const job_event&) {}
  virtual void result_filed(const result_event&) {}
  virtual void result_dropped(const drop_event&) {}
  virtual void worker_ended(const end_event&) {}
  virtual void job_timed_out(const timeout_event&) {}
  virtual void worker_replaced(const replace_event&) {}
  virtual void generation_done(const generation_event&) {}

 protected:
  run_observer() = default;
  run_observer(const run_observer&) = default;
  run_observer& operator=(const run_observer&) = default;
};

inline constexpr int max_run_observers = 8;

// Adds an observer after those already there (the queue's log comes first of all);
// false when all places are taken. The observer must outlive its registration.
bool add_run_observer(run_observer& observer);
void remove_run_observer(run_observer& observer);

// The registered observers, in order.
std::span<run_observer* const> run_observers();

// Tells each registered observer, in order: tell(&run_observer::job_sent, event).
template <typename Event>
void tell(void (run_observer::*member)(const Event&), const Event& event) {
  for (run_observer* o : run_observers()) (o->*member)(event);
}

}  // namespace communicate
