// The queue's job table driven in-process by sequences of events: hand-outs, results in
// any order, ends at any point, duplicates and strays. Each case is a table of steps with
// the outcome written down from the queue's rules.
#include "communicate/queue/job_table.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using communicate::end_kind;
using communicate::job_table;
using communicate::result_kind;

// These are the kinds of step that run performs: hand, copy and next_call change what is out;
// result and end check the verdict the table returns; idle and finished check its state;
// ended_before, revive and hold_back change a worker or a job and check nothing.
enum class act {
  hand, result, end, idle, finished, ended_before, revive, hold_back, result_of_ended_task, copy, next_call
};

// A step is one event together with its expected outcome; each helper below fills only the fields
// its act reads.
struct step {
  act what;
  int worker;
  int expected_job;       // hand, copy: the job handed out (0: none); result, end: the job concerned; idle: the worker
  int expected_kind = 0;  // result: result_kind, end: end_kind, finished: 1 or 0; next_call: the jobs
  int expected_copy = -1;  // result: whether the verdict names a copy (-1: not looked at)
};

// The enumerators are turned into ints so that one expected_kind field can hold either a
// result_kind or an end_kind.
constexpr int filed = static_cast<int>(result_kind::filed);
constexpr int filed_late = static_cast<int>(result_kind::filed_late);
constexpr int duplicate = static_cast<int>(result_kind::duplicate);
constexpr int late_after_filed = static_cast<int>(result_kind::late_after_filed);
constexpr int after_end_no_job = static_cast<int>(result_kind::after_end_no_job);
constexpr int holds_no_job = static_cast<int>(result_kind::holds_no_job);
constexpr int requeued = static_cast<int>(end_kind::job_requeued);
constexpr int held_no_job = static_cast<int>(end_kind::held_no_job);
constexpr int not_in_pool = static_cast<int>(end_kind::not_in_pool);
constexpr int still_out = static_cast<int>(end_kind::job_still_out);
constexpr int earlier_call = static_cast<int>(result_kind::earlier_call);

step hand(int w, int job) { return {act::hand, w, job}; }
step result(int w, int kind, int job) { return {act::result, w, job, kind}; }
step end(int w, int kind, int job) { return {act::end, w, job, kind}; }
// For idle the expected worker goes into expected_job because run never reads worker there; -1
// means no worker is idle.
step idle(int w) { return {act::idle, 0, w}; }
step finished(bool yes) { return {act::finished, 0, 0, yes ? 1 : 0}; }
step ended_before(int w) { return {act::ended_before, w, 0}; }
step revive(int w) { return {act::revive, w, 0}; }
step hold_back(int job) { return {act::hold_back, 0, job}; }
// An answer under index w from the task that held w before it was replaced.
step result_of_ended_task(int w, int kind, int job) { return {act::result_of_ended_task, w, job, kind}; }
// Tail copies: the idle worker w takes a copy of the job out the longest, if any.
step copy(int w, int job) { return {act::copy, w, job}; }
// The extra field makes run check whether the verdict names a copy; a plain result leaves it at
// -1, so that is never checked.
step copy_result(int w, int kind, int job, bool copy) { return {act::result, w, job, kind, copy ? 1 : 0}; }
// The queue's next call, of `jobs` jobs on as many workers as before, copies on.
step next_call(int jobs) { return {act::next_call, 0, 0, jobs}; }

struct sequence {
  const char* name;
  int jobs;
  int workers;
  std::vector<step> steps;
  bool tail_copies = false;
};

// Each sequence gets a fresh table, so no case sees state left by another; SCOPED_TRACE numbers
// the steps from 1 so a failure can be traced to its step.
void run(const sequence& s) {
  SCOPED_TRACE(s.name);
  job_table table;
  table.start(s.jobs, s.workers, s.tail_copies);
  // For each worker this records the step number n at which it last took a job or a copy;
  // job_to_copy is given these values, so a lower number means a job has been out longer.
  std::vector<std::int64_t> sent_us(static_cast<std::size_t>(s.workers), 0);  // the step a worker got its job
  int n = 0;
  for (const step& st : s.steps) {
    SCOPED_TRACE("step " + std::to_string(++n));
    switch (st.what) {
      case act::hand: {
        // next_job gives 0 when nothing is left to hand out; the step still records its number for
        // the worker, but nothing is handed out.
        const int k = table.next_job();
        EXPECT_EQ(k, st.expected_job);
        if (k != 0) table.hand_out(k, st.worker);
        sent_us[static_cast<std::size_t>(st.worker)] = n;
        break;
      }
      case act::copy: {
        const auto choice = table.job_to_copy(sent_us);
        EXPECT_EQ(choice.job, st.expected_job);
        if (choice.job != 0) table.hand_out_copy(choice.job, st.worker);
        sent_us[static_cast<std::size_t>(st.worker)] = n;
        break;
      }
      // next_call uses expected_kind as the job count and keeps the sequence's worker count and
      // copy setting.
      case act::next_call: table.start(st.expected_kind, s.workers, s.tail_copies); break;
      case act::result: {
        const auto v = table.take_result(st.worker);
        EXPECT_EQ(static_cast<int>(v.kind), st.expected_kind);
        EXPECT_EQ(v.job, st.expected_job);
        if (st.expected_copy >= 0) {
          EXPECT_EQ(v.copy ? 1 : 0, st.expected_copy);
        }
        break;
      }
      case act::end: {
        const auto v = table.take_end(st.worker);
        EXPECT_EQ(static_cast<int>(v.kind), st.expected_kind);
        EXPECT_EQ(v.job, st.expected_job);
        break;
      }
      case act::idle: EXPECT_EQ(table.idle_worker(), st.expected_job); break;
      case act::finished: EXPECT_EQ(table.finished() ? 1 : 0, st.expected_kind); break;
      case act::ended_before: table.mark_ended(st.worker); break;
      case act::revive: table.revive(st.worker); break;
      case act::hold_back: table.hold_back(st.expected_job); break;
      case act::result_of_ended_task: {
        // The true argument marks the answer as coming from the task that held this index before
        // it was revived.
        const auto v = table.take_result(st.worker, true);
        EXPECT_EQ(static_cast<int>(v.kind), st.expected_kind);
        EXPECT_EQ(v.job, st.expected_job);
        break;
      }
    }
  }
}

// Three jobs go to three workers and come back in the order 3, 2, 1, and each is filed on its own
// job; hand(0, 0) then shows that nothing is left.
TEST(JobTable, ResultsInAnyOrderLandOnTheirJobs) {
  const std::vector<sequence> cases = {
      {"reverse order", 3, 3,
       {hand(0, 1), hand(1, 2), hand(2, 3), finished(false), result(2, filed, 3), result(1, filed, 2),
        result(0, filed, 1), hand(0, 0), finished(true)}},
      {"refill goes to whoever answers", 4, 2,
       {hand(0, 1), hand(1, 2), result(1, filed, 2), hand(1, 3), result(0, filed, 1), hand(0, 4),
        result(0, filed, 4), hand(0, 0), finished(false), result(1, filed, 3), hand(1, 0), finished(true)}},
      {"one job, two workers", 1, 2, {hand(0, 1), hand(1, 0), idle(1), result(0, filed, 1), finished(true)}},
  };
  for (const sequence& s : cases) run(s);
}

// In "end in the middle" worker 1's end requeues job 2, and idle gives -1 because worker 0 is busy
// and worker 1 is gone; once worker 0 answers, next_job gives 2 before 3, so the handed-back job
// goes out first.
TEST(JobTable, AnEndHandsTheJobBackAndItGoesOutFirst) {
  const std::vector<sequence> cases = {
      {"end in the middle", 3, 2,
       {hand(0, 1), hand(1, 2), end(1, requeued, 2), idle(-1), result(0, filed, 1), hand(0, 2),
        result(0, filed, 2), hand(0, 3), result(0, filed, 3), finished(true)}},
      {"end when every other worker is done", 2, 2,
       {hand(0, 1), hand(1, 2), result(0, filed, 1), hand(0, 0), idle(0), end(1, requeued, 2), idle(0),
        hand(0, 2), result(0, filed, 2), finished(true)}},
      {"handed on twice", 3, 3,
       {hand(0, 1), hand(1, 2), hand(2, 3), end(1, requeued, 2), result(0, filed, 1), hand(0, 2),
        end(0, requeued, 2), result(2, filed, 3), hand(2, 2), result(2, filed, 2), finished(true)}},
      {"end of an idle worker", 1, 2, {hand(0, 1), end(1, held_no_job, 0), result(0, filed, 1), finished(true)}},
      {"end of a task outside the pool", 1, 2, {hand(0, 1), end(5, not_in_pool, 0), end(-1, not_in_pool, 0)}},
      {"every worker ends", 2, 2,
       {hand(0, 1), hand(1, 2), end(0, requeued, 1), end(1, requeued, 2), idle(-1), finished(false)}},
  };
  for (const sequence& s : cases) run(s);
}

// An answer from a worker that has already ended is filed_late while its job still lacks a result;
// a later answer from the reissued job is then a duplicate, and if the reissue answered first, the
// late answer becomes late_after_filed.
TEST(JobTable, AnAnswerReadAfterItsWorkersEndIsTheJobsResultWhileThatIsMissing) {
  const std::vector<sequence> cases = {
      {"job still waiting to go out again", 3, 2,
       {hand(0, 1), hand(1, 2), end(1, requeued, 2), result(1, filed_late, 2), result(0, filed, 1),
        hand(0, 3), result(0, filed, 3), hand(0, 0), finished(true)}},
      {"job out again: the copy's answer is a duplicate", 2, 2,
       {hand(0, 1), hand(1, 2), result(0, filed, 1), end(1, requeued, 2), hand(0, 2), result(1, filed_late, 2),
        finished(false), result(0, duplicate, 2), hand(0, 0), finished(true)}},
      {"job out again to a worker that ends too", 2, 2,
       {hand(0, 1), hand(1, 2), result(0, filed, 1), end(1, requeued, 2), hand(0, 2), result(1, filed_late, 2),
        end(0, held_no_job, 0), finished(true)}},
      {"the copy answered first: the late answer is dropped", 2, 2,
       {hand(0, 1), hand(1, 2), result(0, filed, 1), end(1, requeued, 2), hand(0, 2), result(0, filed, 2),
        result(1, late_after_filed, 2), finished(true)}},
      {"handed on twice, the first holder answers last", 2, 3,
       {hand(0, 1), hand(1, 2), end(1, requeued, 2), hand(2, 2), end(2, requeued, 2), result(1, filed_late, 2),
        result(2, late_after_filed, 2), result(0, filed, 1), finished(true)}},
  };
  for (const sequence& s : cases) run(s);
}

// holds_no_job covers indices outside 0..workers-1, a worker with no job, and a second answer to
// one job; after_end_no_job covers an answer from a worker that ended while holding no job.
TEST(JobTable, StraysHoldNoJob) {
  const std::vector<sequence> cases = {
      {"index outside the pool", 2, 2, {hand(0, 1), hand(1, 2), result(40, holds_no_job, 0), result(-1, holds_no_job, 0)}},
      {"a worker without a job", 1, 2, {hand(0, 1), result(1, holds_no_job, 0)}},
      {"a second answer of one job", 2, 2, {hand(0, 1), hand(1, 2), result(0, filed, 1), result(0, holds_no_job, 0)}},
      {"a worker that ended before the call", 2, 2,
       {ended_before(1), hand(0, 1), idle(-1), result(1, after_end_no_job, 0), result(0, filed, 1), hand(0, 2),
        result(0, filed, 2), finished(true)}},
      {"an answer after an end without a job", 1, 2,
       {hand(0, 1), end(1, held_no_job, 0), result(1, after_end_no_job, 0), result(0, filed, 1), finished(true)}},
  };
  for (const sequence& s : cases) run(s);
}

// revive puts the index back into the pool, and an answer flagged as coming from the old task is
// judged against the job that task held: in the fourth case it fills job 2 while the new task
// still computes job 2, whose own answer is then a duplicate.
TEST(JobTable, AReplacedWorkerTakesJobsAgainAndItsPredecessorsAnswerCountsAsAfterAnEnd) {
  const std::vector<sequence> cases = {
      {"the new task takes the job handed back", 3, 2,
       {hand(0, 1), hand(1, 2), end(1, requeued, 2), revive(1), idle(1), hand(1, 2), result(1, filed, 2),
        hand(1, 3), result(0, filed, 1), result(1, filed, 3), finished(true)}},
      {"the old task's answer comes while the job waits", 2, 2,
       {hand(0, 1), hand(1, 2), end(1, requeued, 2), revive(1), result_of_ended_task(1, filed_late, 2),
        idle(1), result(0, filed, 1), finished(true)}},
      {"the old task's answer comes after the new task's", 2, 2,
       {hand(0, 1), hand(1, 2), end(1, requeued, 2), revive(1), hand(1, 2), result(1, filed, 2),
        result_of_ended_task(1, late_after_filed, 2), result(0, filed, 1), finished(true)}},
      {"the old task's answer does not take the new task's job", 3, 2,
       {hand(0, 1), hand(1, 2), end(1, requeued, 2), revive(1), hand(1, 2), result(0, filed, 1), hand(0, 3),
        result_of_ended_task(1, filed_late, 2), finished(false), result(1, duplicate, 2), result(0, filed, 3),
        finished(true)}},
      {"a replaced worker ends again without a job", 1, 2,
       {hand(0, 1), end(1, held_no_job, 0), revive(1), end(1, held_no_job, 0),
        result_of_ended_task(1, after_end_no_job, 0), result(0, filed, 1), finished(true)}},
  };
  for (const sequence& s : cases) run(s);
}

// The held-back job 2 never goes out again, so hand(0, 0) gives nothing and the call stays
// unfinished; in the second case the answer worker 1 sent before its end still fills job 2.
TEST(JobTable, AJobHeldBackGoesOutNoMoreButAnAnswerSentBeforeAnEndIsStillItsResult) {
  const std::vector<sequence> cases = {
      {"held back", 2, 2,
       {hand(0, 1), hand(1, 2), end(1, requeued, 2), hold_back(2), result(0, filed, 1), hand(0, 0), idle(0),
        finished(false)}},
      {"held back, then answered", 2, 2,
       {hand(0, 1), hand(1, 2), end(1, requeued, 2), hold_back(2), result(1, filed_late, 2), result(0, filed, 1),
        hand(0, 0), finished(true)}},
  };
  for (const sequence& s : cases) run(s);
}

// Traced: worker 199 files job 200, worker 150 ends and hands back job 151, the now idle worker
// 199 takes 151, and every worker except 150 then answers, worker 199 with 151.
TEST(JobTable, TwoHundredWorkersEachHoldTheirJob) {
  // A pool of sub-pools is one table of the pool's workers: every one of 200 takes a job,
  // the last ones too, and an end far up the pool hands its job back.
  std::vector<step> steps;
  for (int w = 0; w < 200; ++w) steps.push_back(hand(w, w + 1));
  steps.push_back(result(199, filed, 200));
  steps.push_back(end(150, requeued, 151));
  steps.push_back(idle(199));
  steps.push_back(hand(199, 151));
  for (int w = 0; w < 200; ++w) {
    if (w != 150) steps.push_back(result(w, filed, w == 199 ? 151 : w + 1));
  }
  steps.push_back(finished(true));
  run({"200 workers", 200, 200, steps});
}

// Jobs 1 to 3 go out at steps 1 to 3, so copy(3, 1) picks job 1 as the oldest; once job 1 has a
// copy and job 2 a result, job 3 is chosen; in the next call worker 1 still owes the earlier copy,
// so it gets nothing until its earlier_call answer comes in.
TEST(JobTable, TailCopiesGoToIdleWorkersOnceEveryJobIsOutOldestFirstOncePerJob) {
  run({"copies",
       3,
       4,
       {hand(0, 1), hand(1, 2), hand(2, 3),
        copy(3, 1),  // every job is out: worker 3 takes a copy of job 1, out the longest
        copy_result(1, filed, 2, false),
        copy(1, 3),  // job 1 has its copy and job 2 its result: job 3 is next
        copy_result(3, filed, 1, true),      // the copy's answer comes first and is filed
        copy_result(0, duplicate, 1, true),  // the first worker's answer lost the race
        copy(0, 0),                          // job 3 has a copy already: nothing to copy
        finished(false), copy_result(2, filed, 3, false),
        // Every result is in: the call is finished though worker 1 still computes job 3.
        finished(true), idle(0),
        // The next call: worker 1 takes nothing until it has answered.
        next_call(3), hand(0, 1), hand(2, 2), hand(3, 3), idle(-1), copy_result(1, earlier_call, 0, true),
        hand(1, 0), copy(1, 1), copy_result(0, filed, 1, false), copy_result(2, filed, 2, false),
        copy_result(3, filed, 3, false), finished(true)},
       true});
}

// A call of one job with copies whose original (worker 0) answered first: worker 1 still
// computes the copy.
job_table after_a_copy_lost_its_race() {
  job_table table;
  table.start(1, 2, true);
  table.hand_out(table.next_job(), 0);
  table.hand_out_copy(1, 1);
  // Worker 0's answer files the only job and finishes the call while worker 1 is still busy with
  // the copy.
  table.take_result(0);
  return table;
}

TEST(JobTable, ACallWithoutCopiesAfterOneWithThemWaitsForTheLosingCopyToo) {
  job_table table = after_a_copy_lost_its_race();
  ASSERT_TRUE(table.finished());
  // Even with copies off, the new call does not count worker 1 as free while its copy from the
  // earlier call is unanswered.
  table.start(1, 2, false);
  EXPECT_EQ(table.idle_worker(), 0) << "worker 1 still computes the copy";
  EXPECT_EQ(table.take_result(1).kind, result_kind::earlier_call);
}

// In each call the single job goes to worker 0, and idle gives -1 while worker 1 still computes;
// its answer, given only after both calls, is still taken as earlier_call.
TEST(JobTable, ALosingCopyIsWaitedForThroughAnyNumberOfCallsWithoutCopies) {
  job_table table = after_a_copy_lost_its_race();
  for (int call = 1; call <= 2; ++call) {
    SCOPED_TRACE("call without copies " + std::to_string(call));
    table.start(1, 2, false);
    ASSERT_EQ(table.idle_worker(), 0);
    table.hand_out(table.next_job(), 0);
    EXPECT_EQ(table.idle_worker(), -1) << "worker 1 still computes the copy";
    EXPECT_EQ(table.take_result(0).kind, result_kind::filed);
    EXPECT_TRUE(table.finished());
  }
  EXPECT_EQ(table.take_result(1).kind, result_kind::earlier_call);
}

// With tail copies off, copy(2, 0) yields nothing; after next_call(1) worker 1 takes the job and
// idle gives 0, so every worker starts the new call free.
TEST(JobTable, WithoutTailCopiesNothingIsCopiedAndACallEndsWithEveryWorkerFree) {
  run({"no copies", 2, 3, {hand(0, 1), hand(1, 2), copy(2, 0), result(0, filed, 1), finished(false),
                           result(1, filed, 2), finished(true), next_call(1), hand(1, 1), idle(0)}});
}

// When a worker ends while a copy of its job is still out, the end is still_out and nothing is
// requeued; only when the second holder also ends is the job handed back, and worker 2 then takes
// it.
TEST(JobTable, AWorkerEndingBesideItsJobsCopyLeavesTheJobOutAndBothEndsHandItBack) {
  run({"one end", 1, 2, {hand(0, 1), copy(1, 1), end(0, still_out, 1), copy_result(1, filed, 1, true),
                         finished(true)}, true});
  run({"both ends", 1, 3, {hand(0, 1), copy(1, 1), end(1, still_out, 1), end(0, requeued, 1), idle(2),
                           hand(2, 1), copy(2, 0), result(2, filed, 1), finished(true)}, true});
  // An answer the ended worker sent before its end is still the job's result.
  run({"late answer", 1, 2, {hand(0, 1), copy(1, 1), end(0, still_out, 1), result(0, filed_late, 1),
                             copy_result(1, duplicate, 1, true)}, true});
}

// Worker 1 still owes the earlier call's copy and holds no job of this call, so its end is
// held_no_job and worker 0 finishes the call alone.
TEST(JobTable, AWorkerThatEndsWhileOwingAnEarlierCallsAnswerIsNoLoss) {
  run({"owing", 1, 2, {hand(0, 1), copy(1, 1), result(0, filed, 1), finished(true), next_call(1), idle(0),
                       end(1, held_no_job, 0), hand(0, 1), idle(-1), result(0, filed, 1), finished(true)},
       true});
}

// The second start must drop worker 1's end and the job handed out: both workers are alive again,
// jobs count from 1, and no results are in.
TEST(JobTable, StartForgetsThePreviousCall) {
  job_table table;
  table.start(2, 2);
  table.hand_out(table.next_job(), 0);
  table.take_end(1);
  table.start(1, 2);
  EXPECT_EQ(table.workers_alive(), 2);
  EXPECT_EQ(table.idle_worker(), 0);
  EXPECT_EQ(table.next_job(), 1);
  EXPECT_EQ(table.next_job(), 0);
  EXPECT_EQ(table.results_in(), 0);
}

}  // namespace
