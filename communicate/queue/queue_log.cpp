// Each line is flushed at once: a run that hangs or dies afterwards still shows it. Every
// line fits one free-format line of 80 characters, so that it can be searched for whole.
#include "communicate/queue/queue_log.hpp"

#include <initializer_list>

#include "communicate/hostutil/fbuff.hpp"
#include "communicate/limits.hpp"
#include "textio/textio.hpp"

namespace communicate {

namespace {

// Every line of the observer below goes through here, so each is written as one free-format record
// on the log unit before fbuff runs.
void log_line(std::initializer_list<textio::free_item> line) {
  textio::write_free(log_unit, line);
  fbuff();
}

// Turns queue events into at most one log line each. First sends, results filed in time and lost
// copies write nothing.
class log_observer final : public run_observer {
 public:
  void job_sent(const job_event& e) override {
    // A copy_of below zero marks an ordinary send. Only a tail copy, whose copy_of names the
    // worker already holding the job, gets a line.
    if (e.copy_of < 0) return;
    log_line({"x_cque_c: job", e.job, "copied to worker", e.worker, "held by", e.copy_of});
  }

  void worker_ended(const end_event& e) override {
    // The cases are tested in order: a job kept out wins over job_requeued, and only with both
    // zero does the line say the worker held no job.
    if (e.job_still_out != 0) {
      log_line({"x_cque_c: worker", e.worker, "ended; job", e.job_still_out, "kept out; tid=", e.tid});
    } else if (e.job_requeued == 0) {
      log_line({"x_cque_c: worker", e.worker, "ended holding no job; tid=", e.tid});
    } else {
      log_line({"x_cque_c: worker", e.worker, "ended; job", e.job_requeued, "requeued; tid=", e.tid});
    }
  }

  void job_timed_out(const timeout_event& e) override {
    if (e.job == 0) {
      log_line({"x_cque_c: worker", e.worker, "killed, earlier job overdue; tid=", e.tid});
    } else {
      log_line({"x_cque_c: worker", e.worker, "killed, job", e.job, "overdue; tid=", e.tid});
    }
  }

  void worker_replaced(const replace_event& e) override {
    // A nonzero new_tid means a replacement task started. Otherwise used_up chooses between the
    // run's replacements being spent and a start that gave no task.
    if (e.new_tid != 0) {
      log_line({"x_cque_c: worker", e.worker, "replaced; new tid=", e.new_tid});
    } else if (e.used_up) {
      log_line({"x_cque_c: worker", e.worker, "not replaced; every replacement of the run used"});
    } else {
      log_line({"x_cque_c: worker", e.worker, "not replaced; no new task started"});
    }
  }

  void result_filed(const result_event& e) override {
    // Only a result taken after its worker ended is logged.
    if (e.after_end) log_line({"x_cque_c: job", e.job, "result came after worker", e.worker, "ended; taken"});
  }

  void result_dropped(const drop_event& e) override {
    switch (e.reason) {
      case drop_reason::late_after_filed:
        log_line({"x_cque_c: job", e.job, "result came after worker", e.worker, "ended; dropped"});
        break;
      case drop_reason::after_end_no_job:
        log_line({"x_cque_c: result from worker", e.worker, "after its end; dropped"});
        break;
      case drop_reason::duplicate:
        log_line({"x_cque_c: job", e.job, "result from worker", e.worker, "came after its result was filed; dropped"});
        break;
      case drop_reason::earlier_generation:
        log_line({"x_cque_c: worker", e.worker, "answered an earlier generation's job; dropped"});
        break;
      // A lost copy writes nothing here.
      case drop_reason::copy_lost: break;  // the copy's line said it all
    }
  }
};

}  // namespace

run_observer& queue_log() {
  // A function-local static gives one observer for the whole process, built on first call, so
  // every run registers the same instance.
  static log_observer the_log;
  return the_log;
}

}  // namespace communicate
