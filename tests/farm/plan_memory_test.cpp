// Which candidates of a generation become jobs and in what order, from what the run
// remembers: times learned per input (longest first), results found again by their input
// (reuse), a journal's time records read back. No virtual machine.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "farm/generation_plan.hpp"
#include "farm/journal_format.hpp"
#include "farm/journal_replay.hpp"
#include "farm/learned_times.hpp"
#include "farm/result_cache.hpp"
#include "farm/run_memory.hpp"
#include "support/scratch_dir.hpp"
#include "textio/textio.hpp"

namespace {

using namespace farm;
using namespace farm::journal;

// A plan of jobs for candidates 1..n whose digests are 1000 + candidate.
generation_plan plan_of(std::int32_t n) {
  generation_plan plan = evaluate_all(1, n);
  for (std::int32_t k = 1; k <= n; ++k) plan.input_digests.push_back(1000 + static_cast<std::uint64_t>(k));
  return plan;
}

TEST(LongestFirst, UnknownInputsFirstInCandidateOrderThenKnownByDecreasingMeanTime) {
  learned_times times;
  times.note(1002, 30);
  times.note(1004, 500);
  times.note(1005, 30);
  times.note(1006, 100);
  times.note(1006, 300);  // a mean of 200
  generation_plan plan = plan_of(6);
  order_longest_first(plan, times);
  // 1 and 3 unknown; then 4 (500), 6 (200), and 2 and 5 (30 each) in candidate order.
  EXPECT_EQ(plan.to_evaluate, (std::vector<std::int32_t>{1, 3, 4, 6, 2, 5}));
  EXPECT_EQ(plan.input_digests, (std::vector<std::uint64_t>{1001, 1003, 1004, 1006, 1002, 1005}));
}

TEST(ReusedResults, ThisRunsResultsAreFoundByTheirExactInputOnly) {
  result_cache cache;
  const std::vector<double> input{1.0, 0.0, 2.5};
  cache.note(7, input, std::vector<double>{9.0, 8.0});
  ASSERT_NE(cache.find(7, input), nullptr);
  EXPECT_EQ(*cache.find(7, input), (std::vector<double>{9.0, 8.0}));
  // The same digest for other reals, -0.0 for 0.0 included, finds nothing.
  EXPECT_EQ(cache.find(7, std::vector<double>{1.0, -0.0, 2.5}), nullptr);
  EXPECT_EQ(cache.find(8, input), nullptr);
  // A NaN is the same input when its bits are.
  const std::vector<double> with_nan{std::nan(""), 1.0, 2.0};
  cache.note(9, with_nan, std::vector<double>{1.0, 1.0});
  EXPECT_NE(cache.find(9, with_nan), nullptr);
}

TEST(ReusedResults, TheOldestResultsAreGivenUpBeyondTheBoundAndAJournalsAreFoundByDigest) {
  result_cache cache;
  const std::vector<double> values{1.0, 2.0};
  for (std::size_t i = 0; i <= max_remembered_results; ++i) {
    cache.note(i, std::vector<double>{static_cast<double>(i)}, values);
  }
  EXPECT_EQ(cache.find(0, std::vector<double>{0.0}), nullptr) << "the first given up for the last";
  EXPECT_NE(cache.find(1, std::vector<double>{1.0}), nullptr);
  EXPECT_NE(cache.find(max_remembered_results, std::vector<double>{static_cast<double>(max_remembered_results)}), nullptr);
  const std::vector<double> journaled{5.0, 6.0};
  cache.note_journaled(123456, journaled);
  EXPECT_EQ(cache.find(123456, std::vector<double>{42.0}), &journaled);
}

TEST(ReusedResults, ReusedResultsAndSameInputsComeBackInTheirCandidatesPlaces) {
  // Candidates 1 to 4: 2 was evaluated before, 4 has 1's input; 1 and 3 are jobs.
  generation_plan plan = evaluate_all(1, 4);
  plan.to_evaluate = {1, 3};
  plan.reused = {{2, 0, {-2.0, -20.0}, 0}, {4, 0, {}, 1}};
  communicate::real_buffer jobs_out{};
  jobs_out[0] = 1.0;
  jobs_out[1] = 10.0;
  jobs_out[2] = 3.0;
  jobs_out[3] = 30.0;
  communicate::real_buffer plistout{};
  EXPECT_EQ(put_back_results(plan, 2, jobs_out, plistout), 2);
  EXPECT_EQ(std::vector<double>(plistout.begin(), plistout.begin() + 8),
            (std::vector<double>{1, 10, -2, -20, 3, 30, 1, 10}));
  EXPECT_FALSE(plan.nothing_to_evaluate());
  plan.to_evaluate.clear();
  EXPECT_TRUE(plan.nothing_to_evaluate()) << "no job: the pool is not needed";
}

// A journal may hold results of a count the report refused (their generation stopped the
// run): they are never handed to another candidate, which is evaluated anew.
TEST(ReusedResults, AJournaledResultOfACountTheReportCannotTakeIsNotReused) {
  constexpr std::int32_t width = 20;
  communicate::real_buffer inputs{};
  for (std::int32_t i = 0; i < 2 * width; ++i) inputs[static_cast<std::size_t>(i)] = i < width ? 1.0 : 2.0;
  generation_plan earlier = evaluate_all(1, 2);
  digest_inputs(earlier, width, inputs);
  contents journaled;
  journaled.generations.resize(1);
  journaled.generations[0].results = {filed_result{earlier.input_digests[0], {1.0, 2.0, 3.0}},
                                      filed_result{earlier.input_digests[1], {4.0, 5.0}}};
  const farm_test::scratch_dir dir;
  textio::set_default_file_directory(dir.path().string());  // the log's line of reuse
  start_run_memory(plan_settings{job_order::candidates, true});
  remember_journal(journaled);
  generation_plan plan = evaluate_all(2, 2);
  apply_run_memory(plan, width, inputs);
  reset_run_memory();
  textio::close_unit(1);
  textio::set_default_file_directory("");
  EXPECT_EQ(plan.to_evaluate, std::vector<std::int32_t>{1});
  ASSERT_EQ(plan.reused.size(), 1u);
  EXPECT_EQ(plan.reused[0].candidate, 2);
  EXPECT_EQ(plan.reused[0].values, (std::vector<double>{4.0, 5.0}));
}

TEST(JournalTimes, ATimeRecordReadsBackBesideTheResultsItCameWith) {
  for (const layout l : {layout::xxh3, layout::sha256_crc32}) {
    std::vector<std::byte> bytes;
    for (char c : file_mark(l)) bytes.push_back(static_cast<std::byte>(c));
    const auto add = [&](const std::vector<std::byte>& r) { bytes.insert(bytes.end(), r.begin(), r.end()); };
    add(encode(l, header{1, 1, "vx", {}, {}}));
    add(encode(l, result_record{1, 1, 77, {1.0, 2.0}}));
    std::vector<std::byte> time;
    encode_time(l, time, {77, 123456789012});
    add(time);
    add(encode(l, generation_record{1, 1}));
    const replay_outcome read = read_journal(bytes);
    ASSERT_TRUE(read.taken);
    ASSERT_EQ(read.taken->times.size(), 1u);
    EXPECT_EQ(read.taken->times[0].input_digest, 77u);
    EXPECT_EQ(read.taken->times[0].microseconds, 123456789012);
    EXPECT_TRUE(read.taken->generations.at(0).complete) << "the records after the time are read too";
    EXPECT_EQ(read.taken->dropped_bytes, 0u);
  }
}

}  // namespace
