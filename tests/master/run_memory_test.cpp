// What a run remembers of its evaluations, on a real virtual machine, through the run
// object both front ends use (ga_harness: an optimiser's generations of its own choosing):
//   - longest first (--order longest-first): a generation's jobs go out by the times the
//     same inputs took before, the unknown ones first; the record's send times show it;
//   - reuse of results (--reuse-results): an input evaluated before gets its result
//     without a job, in a run and across runs through the journal; the workers' notes show
//     which inputs they evaluated.
// The report must be the one a run that evaluated everything in candidate order writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/child_run.hpp"
#include "support/expected_run.hpp"
#include "support/expected_text.hpp"
#include "support/scratch_dir.hpp"
#include "support/worker_logs.hpp"

namespace {

using namespace farm_test;
using namespace master_test;
using nlohmann::json;
using generations = std::vector<std::vector<candidate>>;

// The candidates file of ga_harness: one line of "t d" pairs per generation.
void write_candidates(const scratch_dir& dir, const generations& gens) {
  std::string text;
  for (const auto& population : gens) {
    for (const auto& [t, d] : population) text += std::to_string(t) + " " + std::to_string(d) + " ";
    text += "\n";
  }
  dir.write("candidates.txt", text);
}

child_end run_ga(const scratch_dir& dir, const generations& gens, const std::vector<std::string>& options) {
  write_candidates(dir, gens);
  std::vector<std::string> args{"candidates.txt"};
  args.insert(args.end(), options.begin(), options.end());
  return run_program(dir, GA_HARNESS, args);
}

std::vector<json> record_of(const scratch_dir& dir, const std::string& name = "jobs.jsonl") {
  std::vector<json> events;
  std::istringstream lines(dir.read(name));
  for (std::string line; std::getline(lines, line);) events.push_back(json::parse(line));
  return events;
}

// Every candidate the workers evaluated, from their notes in `logs`.
std::multiset<candidate> evaluated_in(const scratch_dir& dir, const std::string& logs = "logs") {
  std::multiset<candidate> all;
  if (!std::filesystem::exists(dir.file(logs))) return all;
  for (const auto& file : std::filesystem::directory_iterator(dir.file(logs))) {
    if (!file.path().filename().string().starts_with("evaluated_")) continue;
    std::ifstream in(file.path());
    for (candidate c; in >> c.first >> c.second;) all.insert(c);
  }
  return all;
}

void expect_report(const child_end& end, const scratch_dir& dir, const generations& gens, int workers) {
  const expected_run expected = expected_run_of_candidates(gens, workers);
  EXPECT_EQ(after_table_echo(end.out), expected.report_out);
  EXPECT_EQ(dir.read("fort.10"), expected.report_file);
}

std::vector<candidate> twelve(int t) {
  std::vector<candidate> all;
  for (int d = 1; d <= 12; ++d) all.emplace_back(t, d);
  return all;
}

// ---- longest first ------------------------------------------------------------------------------

// The candidates of a generation in the order their jobs went out.
std::vector<int> hand_out_order(const std::vector<json>& record, int generation) {
  std::vector<std::pair<long, int>> sent;
  for (const json& e : record) {
    if (e["event"] == "evaluation" && e["generation"] == generation) sent.emplace_back(e["sent_us"], e["candidate"]);
  }
  std::sort(sent.begin(), sent.end());
  std::vector<int> order;
  for (const auto& job : sent) order.push_back(job.second);
  return order;
}

// What the master learned of each input: the time from its job's send to its result, as
// the record has them, by (temperature row, density row).
std::map<candidate, long> times_taken(const std::vector<json>& record, int generation) {
  std::map<candidate, long> took;
  for (const json& e : record) {
    if (e["event"] != "evaluation" || e["generation"] != generation) continue;
    took[{e["temperature_index"], e["density_index"]}] = e["received_us"].get<long>() - e["sent_us"].get<long>();
  }
  return took;
}

// The longest-first order of a generation: candidates whose input has no time first, in
// candidate order; then the others by decreasing time, ties in candidate order.
std::vector<int> longest_first(const std::vector<candidate>& population, const std::map<candidate, long>& took) {
  std::vector<int> order(population.size());
  for (std::size_t k = 0; k < order.size(); ++k) order[k] = static_cast<int>(k + 1);
  const auto time_of = [&](int k) {
    const auto found = took.find(population[static_cast<std::size_t>(k - 1)]);
    return found == took.end() ? -1L : found->second;
  };
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    const long ta = time_of(a), tb = time_of(b);
    if (ta < 0 || tb < 0) return ta < 0 && tb >= 0;
    return ta > tb;
  });
  return order;
}

TEST(LongestFirst, TheSecondGenerationGoesOutByTheTimesTheFirstTook) {
  // The same twelve candidates twice; candidate d takes 80 * ((7 d) mod 12) ms, so the
  // learned order is far from candidate order (5, 10, 3, ... 12 on a quiet machine). The
  // times are the ones the master measured, which the record holds: a loaded machine may
  // stretch some, and the order must follow them.
  scratch_dir dir;
  prepare_disturbed_run(dir, "timed-by-density:80");
  const generations gens{twelve(1), twelve(1)};
  const child_end end = run_ga(dir, gens, {"--order", "longest-first", "--workers", "3", "--jobs", "jobs.jsonl"});
  ASSERT_EQ(end.exit_status, 0) << end.out << end.err;
  expect_report(end, dir, gens, 3);
  const std::vector<json> record = record_of(dir);
  EXPECT_EQ(hand_out_order(record, 1), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}))
      << "nothing known yet: candidate order";
  const std::vector<int> learned = longest_first(gens[1], times_taken(record, 1));
  EXPECT_EQ(hand_out_order(record, 2), learned);
  EXPECT_NE(learned, hand_out_order(record, 1));
}

TEST(LongestFirst, UnknownInputsGoFirstThenTheKnownLongestFirst) {
  // Generation 2 holds six known candidates and six never seen (temperature row 2).
  scratch_dir dir;
  prepare_disturbed_run(dir, "timed-by-density:40");
  std::vector<candidate> mixed;
  for (int d = 1; d <= 6; ++d) mixed.emplace_back(1, d);
  for (int d = 1; d <= 6; ++d) mixed.emplace_back(2, d);
  const generations gens{twelve(1), mixed};
  const child_end end = run_ga(dir, gens, {"--order", "longest-first", "--workers", "2", "--jobs", "jobs.jsonl"});
  ASSERT_EQ(end.exit_status, 0) << end.out << end.err;
  expect_report(end, dir, gens, 2);
  // Candidates 7 to 12 (temperature row 2, never seen) first, in their order; then those
  // of row 1 by the times generation 1 took (densities 5, 3, 1, 6, 4, 2 on a quiet machine).
  const std::vector<json> record = record_of(dir);
  const std::vector<int> order = hand_out_order(record, 2);
  EXPECT_EQ(std::vector<int>(order.begin(), order.begin() + 6), (std::vector<int>{7, 8, 9, 10, 11, 12}));
  EXPECT_EQ(order, longest_first(mixed, times_taken(record, 1)));
}

// ---- reuse of results ---------------------------------------------------------------------------

// A GA-like run: candidates come back in later generations, and twice in one.
const generations ga_sequence{
    {{1, 1}, {1, 2}, {1, 3}, {1, 4}, {1, 5}, {1, 6}},
    {{1, 1}, {1, 2}, {2, 1}, {2, 2}, {1, 1}, {2, 2}},
    {{2, 1}, {3, 3}, {3, 3}, {1, 6}, {1, 5}, {3, 4}},
};

std::multiset<candidate> distinct_in(const generations& gens) {
  std::set<candidate> once;
  for (const auto& population : gens) once.insert(population.begin(), population.end());
  return {once.begin(), once.end()};
}

std::string reuse_line(int generation, int reused, int evaluated) {
  return " generation=" + int_item(generation) + " results reused=" + int_item(reused) + " evaluated=" +
         int_item(evaluated);
}

TEST(ReusedResults, AGaLikeRunEvaluatesEveryDistinctInputOnce) {
  scratch_dir dir;
  prepare_disturbed_run(dir, "", true);
  const child_end end = run_ga(dir, ga_sequence, {"--reuse-results", "--workers", "4", "--jobs", "jobs.jsonl"});
  ASSERT_EQ(end.exit_status, 0) << end.out << end.err;
  expect_report(end, dir, ga_sequence, 4);
  EXPECT_EQ(evaluated_in(dir), distinct_in(ga_sequence));
  const std::string log = dir.read("fort.1");
  EXPECT_EQ(lines_holding(log, reuse_line(1, 0, 6)), 1) << log;
  EXPECT_EQ(lines_holding(log, reuse_line(2, 4, 2)), 1) << log;
  EXPECT_EQ(lines_holding(log, reuse_line(3, 4, 2)), 1) << log;
  int reused = 0;
  for (const json& e : record_of(dir)) reused += e["event"] == "reused" ? 1 : 0;
  EXPECT_EQ(reused, 8) << "generations 2 and 3 each reuse four results";
}

TEST(ReusedResults, ARunOnTheJournalOfAnotherEvaluatesOnlyWhatItNeverSaw) {
  scratch_dir dir;
  prepare_disturbed_run(dir, "", true);
  const child_end first = run_ga(dir, ga_sequence, {"--reuse-results", "--journal", "ga.journal"});
  ASSERT_EQ(first.exit_status, 0) << first.out << first.err;

  // Another optimiser's run of as many generations and candidates: all but three of its
  // inputs the first run evaluated.
  const generations second_sequence{
      {{1, 6}, {1, 5}, {4, 4}, {1, 4}, {1, 3}, {2, 2}},
      {{4, 4}, {4, 5}, {3, 3}, {1, 1}, {1, 1}, {2, 1}},
      {{4, 6}, {4, 5}, {3, 4}, {1, 2}, {2, 1}, {3, 3}},
  };
  std::filesystem::rename(dir.file("logs"), dir.file("logs1"));
  const child_end second =
      run_ga(dir, second_sequence, {"--reuse-results", "--journal", "ga.journal", "--resume"});
  ASSERT_EQ(second.exit_status, 0) << second.out << second.err;
  expect_report(second, dir, second_sequence, 12);
  EXPECT_EQ(evaluated_in(dir), (std::multiset<candidate>{{4, 4}, {4, 5}, {4, 6}}));

  // Its journal holds every result of its own run in its place: resumed without reuse,
  // the whole run comes from it and no worker evaluates anything.
  std::filesystem::rename(dir.file("logs"), dir.file("logs2"));
  const child_end third = run_ga(dir, second_sequence, {"--journal", "ga.journal", "--resume"});
  ASSERT_EQ(third.exit_status, 0) << third.out << third.err;
  expect_report(third, dir, second_sequence, 12);
  EXPECT_TRUE(evaluated_in(dir).empty());
}

TEST(ReusedResults, WithoutReuseAJournalOfOtherCandidatesIsRefused) {
  scratch_dir dir;
  prepare_disturbed_run(dir, "");
  ASSERT_EQ(run_ga(dir, ga_sequence, {"--journal", "ga.journal"}).exit_status, 0);
  generations other = ga_sequence;
  other[0][0] = {4, 4};
  const child_end end = run_ga(dir, other, {"--journal", "ga.journal", "--resume"});
  EXPECT_EQ(end.exit_status, 2);
  EXPECT_EQ(end.err, "master: journal ga.journal was written from other candidates: candidate 1 of generation 1 had "
                     "another vector\n");
}

}  // namespace
