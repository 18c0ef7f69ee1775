// The soak's own judgement, without a virtual machine: the jobs it sends, the answers it
// expects and the faults it names, its command line, and what it calls flat. Expected
// values are worked out by hand from the job layout: candidate c of generation g holds
// b, b + 1/4, ..., b + 19/4 with b = 1000 g + c.
#include <gtest/gtest.h>

#include <array>
#include <numeric>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "soak/job_vectors.hpp"
#include "soak/process_figures.hpp"
#include "soak/settings.hpp"
#include "soak/soak_protocol.hpp"

namespace {

// Three candidates keep the hand-worked values small; in the results, entries 2k and 2k+1 belong
// to candidate k+1.
constexpr int candidates = 3;

std::vector<double> jobs_of(int generation) {
  // The -1 preset shows any real that fill_generation left unwritten.
  std::vector<double> jobs(candidates * soak::reals_per_job, -1.0);
  soak::fill_generation(generation, candidates, jobs);
  return jobs;
}

// What a correct worker answers: each vector's own sum, added up as a worker would, and
// its first real.
std::vector<double> worker_answers(const std::vector<double>& jobs) {
  std::vector<double> results;
  // Builds two entries per job, the sum and then the first real, which is the layout
  // check_generation reads with results_per_job of 2.
  for (std::size_t k = 0; k < jobs.size(); k += soak::reals_per_job) {
    const auto job = std::span<const double>(jobs).subspan(k, soak::reals_per_job);
    results.push_back(std::accumulate(job.begin(), job.end(), 0.0));
    results.push_back(job.front());
  }
  return results;
}

TEST(SoakJobs, VectorsStepByAQuarterFromTheirBase) {
  const std::vector<double> jobs = jobs_of(2);
  // Generation 2, candidate 1: b = 2000 + 1 = 2001, so jobs[19] = 2001 + 19/4 = 2005.75.
  EXPECT_EQ(jobs[0], 2001.0);
  EXPECT_EQ(jobs[1], 2001.25);
  EXPECT_EQ(jobs[19], 2005.75);
  EXPECT_EQ(jobs[20], 2002.0);   // candidate 2
  EXPECT_EQ(jobs[59], 2007.75);  // candidate 3's last real: 2003 + 19/4
}

TEST(SoakJobs, ExpectedAnswersFollowTheClosedForm) {
  struct the_case {
    int generation, candidate;
    double sum, first_real;
  };
  // The sum of b + k/4 for k = 0 to 19 is 20 b + 190/4 = 20 b + 47.5; for generation 1000,
  // candidate 200, b = 1000200 and the sum is 20004047.5.
  const the_case cases[] = {
      {1, 1, 20067.5, 1001.0},          // 20 * 1001 + 47.5
      {3, 17, 60387.5, 3017.0},         // 20 * 3017 + 47.5
      {1000, 200, 20004047.5, 1000200.0},
  };
  for (const the_case& c : cases) {
    const soak::answer a = soak::expected_answer(c.generation, c.candidate);
    EXPECT_EQ(a.sum, c.sum) << "generation " << c.generation << " candidate " << c.candidate;
    EXPECT_EQ(a.first_real, c.first_real) << "generation " << c.generation << " candidate " << c.candidate;
  }
}

TEST(SoakChecks, RightAnswersPass) {
  EXPECT_EQ(soak::check_generation(7, candidates, worker_answers(jobs_of(7)), soak::results_per_job), std::nullopt);
}

TEST(SoakChecks, AnswersFiledUnderTheWrongCandidateAreNamed) {
  std::vector<double> results = worker_answers(jobs_of(5));
  // After the swaps, candidate 2's slot holds candidate 3's sum, 20 * 5003 + 47.5 = 100107.5,
  // against the expected 100087.5. Only the first mismatch is named.
  std::swap(results[2], results[4]);  // candidates 2 and 3 trade sums
  std::swap(results[3], results[5]);
  EXPECT_EQ(soak::check_generation(5, candidates, results, soak::results_per_job),
            "MISMATCH generation=5 candidate=2 sum expected=100087.5 got=100107.5");
}

TEST(SoakChecks, AnswersLeftFromTheLastGenerationAreNamed) {
  // Generation 4's answers are checked as generation 5's: candidate 1 expects 20 * 5001 + 47.5 and
  // gets 20 * 4001 + 47.5.
  EXPECT_EQ(soak::check_generation(5, candidates, worker_answers(jobs_of(4)), soak::results_per_job),
            "MISMATCH generation=5 candidate=1 sum expected=100067.5 got=80067.5");
}

TEST(SoakChecks, AWrongFirstRealIsNamed) {
  std::vector<double> results = worker_answers(jobs_of(5));
  // The sum stays right, so only the first_real comparison can catch this.
  results[5] = 5002.0;  // candidate 3 says it was sent candidate 2's vector
  EXPECT_EQ(soak::check_generation(5, candidates, results, soak::results_per_job),
            "MISMATCH generation=5 candidate=3 first_real expected=5003 got=5002");
}

TEST(SoakChecks, AWrongResultCountIsNamed) {
  // A result count other than results_per_job is refused before any answer is compared.
  EXPECT_EQ(soak::check_generation(9, candidates, worker_answers(jobs_of(9)), 3),
            "MISMATCH generation=9 result count expected=2 got=3");
}

// Takes a vector so that a brace list of strings converts to the span parse_settings takes.
soak::parsed_settings parse(std::vector<const char*> args) { return soak::parse_settings(args); }

TEST(SoakSettings, DefaultsAreTheFullSoak) {
  const soak::parsed_settings p = parse({});
  ASSERT_TRUE(p.values);
  EXPECT_EQ(p.values->candidates, 200);
  EXPECT_EQ(p.values->generations, 1000);
  EXPECT_EQ(p.values->workers, 33);
}

TEST(SoakSettings, EveryOptionSetsItsValue) {
  const soak::parsed_settings p =
      parse({"--workers", "4", "--generations", "30", "--candidates", "12", "--print-every", "0"});
  ASSERT_TRUE(p.values) << p.refusal;
  EXPECT_EQ(p.values->candidates, 12);
  EXPECT_EQ(p.values->generations, 30);
  EXPECT_EQ(p.values->workers, 4);
  EXPECT_EQ(p.values->print_every, 0);
}

TEST(SoakSettings, RunsThatCannotFitAreRefusedWithTheirCause) {
  struct the_case {
    std::vector<const char*> args;
    std::string refusal;
  };
  // The ranges are: workers 1 to 33, candidates 1 to 200, generations 1 to 1000000 and print-every
  // 0 to 1000000. Trailing characters, a missing value and a bare word are also refused, and each
  // refusal quotes what was given.
  const the_case cases[] = {
      {{"--workers", "34"}, "soak_master: --workers takes a whole number from 1 to 33, not 34"},
      {{"--workers", "0"}, "soak_master: --workers takes a whole number from 1 to 33, not 0"},
      {{"--candidates", "201"}, "soak_master: --candidates takes a whole number from 1 to 200, not 201"},
      {{"--generations", "12x"}, "soak_master: --generations takes a whole number from 1 to 1000000, not 12x"},
      {{"--print-every", "-1"}, "soak_master: --print-every takes a whole number from 0 to 1000000, not -1"},
      {{"--generations"}, "soak_master: --generations needs a value"},
      {{"200"}, "soak_master: unknown argument 200"},
  };
  for (const the_case& c : cases) {
    const soak::parsed_settings p = parse(c.args);
    EXPECT_FALSE(p.values) << c.refusal;
    EXPECT_EQ(p.refusal, c.refusal);
  }
}

TEST(SoakFlatness, MemoryMayGrowByTheAllowanceAndDescriptorsNotAtAll) {
  struct the_case {
    long rss_growth_kib;
    long fds;
    bool flat;
  };
  constexpr long allowance = soak::rss_allowance_kib;
  // From 50000 KiB and 40 descriptors: memory may rise by at most the allowance and may fall by
  // any amount. Any change in the descriptor count, up or down, is not flat.
  const soak::process_figures start{50000, 40};
  const the_case cases[] = {
      {0, 40, true},  {allowance, 40, true},  {-900, 40, true},
      {allowance + 1, 40, false}, {0, 41, false}, {0, 39, false},
  };
  for (const the_case& c : cases) {
    const soak::process_figures end{start.rss_kib + c.rss_growth_kib, c.fds};
    EXPECT_EQ(soak::is_flat(start, end), c.flat) << "rss growth " << c.rss_growth_kib << " fds " << c.fds;
  }
}

}  // namespace
