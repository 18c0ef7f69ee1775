// The queue's time limit and attempt count, in-process: which worker is overdue when,
// and how the ends a candidate caused add up over a run.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "communicate/queue/job_attempts.hpp"
#include "communicate/queue/job_deadlines.hpp"
#include "communicate/queue/job_table.hpp"

namespace {

using communicate::ended_worker;
using communicate::job_attempts;
using communicate::job_deadlines;
using communicate::job_table;

constexpr std::int64_t second = 1000000;

// Three workers: 0 sent job 1 at 10 s, 1 sent job 2 at 4 s, 2 holding nothing.
struct three_workers {
  job_table table;
  std::array<std::int64_t, 3> sent{10 * second, 4 * second, 0};
  three_workers() {
    table.start(2, 3);
    table.hand_out(table.next_job(), 0);
    table.hand_out(table.next_job(), 1);
  }
};

TEST(JobDeadlines, TheEarliestIsThatOfTheLongestHeldJob) {
  three_workers pool;
  const job_deadlines limit(2 * second);
  EXPECT_EQ(limit.earliest(pool.table, pool.sent), 6 * second);
  struct at_case {
    std::int64_t now;
    int overdue;
  };
  for (const at_case& c : std::vector<at_case>{{5 * second, -1}, {6 * second, 1}, {12 * second, 0}}) {
    SCOPED_TRACE(c.now);
    // At 12 s both are overdue; the lower index comes first.
    EXPECT_EQ(limit.overdue(pool.table, pool.sent, c.now), c.overdue);
  }
}

TEST(JobDeadlines, AWorkerWithoutAJobOrEndedHasNone) {
  three_workers pool;
  const job_deadlines limit(2 * second);
  pool.table.take_end(1);
  EXPECT_EQ(limit.earliest(pool.table, pool.sent), 12 * second);
  pool.table.take_result(0);
  EXPECT_EQ(limit.earliest(pool.table, pool.sent), std::nullopt);
  EXPECT_EQ(limit.overdue(pool.table, pool.sent, 100 * second), -1);
}

TEST(JobDeadlines, WithoutALimitNothingIsEverDue) {
  three_workers pool;
  const job_deadlines none(0);
  EXPECT_FALSE(none.limited());
  EXPECT_EQ(none.earliest(pool.table, pool.sent), std::nullopt);
  EXPECT_EQ(none.overdue(pool.table, pool.sent, 1000 * second), -1);
}

TEST(JobAttempts, EndsAddUpPerCandidateAcrossTheRun) {
  job_attempts attempts;
  const std::vector<double> poison{1.0, 5.0, 2.0};
  const std::vector<double> other{1.0, 6.0, 2.0};
  EXPECT_EQ(attempts.note_end(poison, {4, 104}).size(), 1u);
  EXPECT_EQ(attempts.note_end(other, {2, 102}).size(), 1u);
  // The same vector in a later generation, under another job number, is the same candidate.
  const auto ended = attempts.note_end(poison, {0, 100});
  ASSERT_EQ(ended.size(), 2u);
  EXPECT_EQ(ended[0].worker, 4);
  EXPECT_EQ(ended[0].tid, 104);
  EXPECT_EQ(ended[1].worker, 0);
  EXPECT_EQ(attempts.ended_by(other).size(), 1u);
  EXPECT_TRUE(attempts.ended_by(std::vector<double>{1.0, 5.0}).empty());
}

}  // namespace
