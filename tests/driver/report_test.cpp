// The generation report, written in a child process and compared, character for
// character, with the report file fort.10 and standard output.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "communicate/state.hpp"
#include "driver/report.hpp"
#include "driver/run_state.hpp"
#include "support/child_run.hpp"

namespace {

using farm_test::child_end;
using farm_test::run_in_child;
using farm_test::scratch_dir;

// One candidate's row as the test hands it to the report. The report file prints the two indices
// as 3-wide integers, so 2.7 becomes "  2" (truncated, not rounded). Standard output prints them 7
// wide with two decimals, so 2.7 becomes "   2.70".
struct result {
  double temperature_index;
  double density_index;
  double figure;
  double fitness;
};
using generation = std::vector<result>;

// maxgen is passed unchanged to every write_generation call of the case. generations are fed in
// order, one call each. The two strings are the whole expected contents of fort.10 and of standard
// output.
struct report_case {
  const char* name;
  std::int32_t maxgen;
  // An empty generation is still reported: it gets its header and a best line but no candidate
  // rows, as in generation 1 of the three-generation case.
  std::vector<generation> generations;
  std::string report_file;
  std::string standard_output;
};

// Shows that a fitness that is not a number takes the best, and that it is printed as a 14-wide
// field of '?' characters in both outputs.
const double not_a_number = std::numeric_limits<double>::quiet_NaN();
// A blank and 43 hyphens. It is the rule under the column heading of each header and the second
// line of the closing rule.
const std::string dash = " " + std::string(43, '-') + "\n";

// Free-format lines: each begins with a blank; the generation is a blank and an
// 11-character integer field after "gen=".
std::string header(const char* generation_field) {
  // The field is passed already padded (a blank and an 11-character field) because header builds
  // expected text, not the report itself.
  return " \n TempIndx DensIndx Fig.Num. Fitness\n" + dash + " gen=" + generation_field + "\n";
}
// Comes before MAXFITNESS only. It is written once, after the generation that makes maxgen
// generations.
const std::string closing_rule = " \n" + dash;

std::vector<report_case> report_cases() {
  // Each expected line is a run of adjacent literals, one per field or separator, so each width
  // can be read off a piece: index, two indices, a 12-wide figure with three decimals, and a
  // 14-wide fitness in E-notation. The best is replaced only by a strictly greater fitness, so of
  // the two 0.75 values the earlier one stays. The best starts at -1.0 with indices and figure 0,
  // which is what the best lines show when nothing beats it.
  return {
      {"one generation: the earlier of two equal fitness values stays the best",
       1,
       {{{1, 1, 11, 0.5}, {2.7, 3, 12, 0.75}, {1, 12, 13, 0.75}}},
       header("           0") +
           "  1" "  " "  1" "  " "  1" "  " "      11.000" " 5.0000000E-01" "\n"
           "  2" "  " "  2" "  " "  3" "  " "      12.000" " 7.5000000E-01" "\n"
           "  3" "  " "  1" "  " " 12" "  " "      13.000" " 7.5000000E-01" "\n"
           "BEST FIT SO FAR:" "   2.70" "  " "   3.00" "  " "      12.000" "  " " 7.5000000E-01" "\n" +
           closing_rule +
           "MAXFITNESS:" "   2.70" "  " "   3.00" "  " "      12.000" "  " " 7.5000000E-01" "\n",
       header("           0") +
           "  1" "  " "   1.00" "  " "   1.00" "  " "      11.000" " 5.0000000E-01" "\n"
           "  2" "  " "   2.70" "  " "   3.00" "  " "      12.000" " 7.5000000E-01" "\n"
           "  3" "  " "   1.00" "  " "  12.00" "  " "      13.000" " 7.5000000E-01" "\n"
           "BEST FIT SO FAR:" "   2.70" "  " "   3.00" "  " "      12.000" "  " " 7.5000000E-01" "\n" +
           closing_rule +
           "MAXFITNESS:" "   2.70" "  " "   3.00" "  " "      12.000" "  " " 7.5000000E-01" "\n"},

      {"three generations: the best is kept, the closing block comes only at the end",
       3,
       {{{1, 1, 1, 0.2}, {1, 3, 7, 0.9}}, {}, {{1, 2, 8, 0.9}, {1, 4, -2.5, 0.1}}},
       header("           0") +
           "  1" "  " "  1" "  " "  1" "  " "       1.000" " 2.0000000E-01" "\n"
           "  2" "  " "  1" "  " "  3" "  " "       7.000" " 9.0000000E-01" "\n"
           "BEST FIT SO FAR:" "   1.00" "  " "   3.00" "  " "       7.000" "  " " 9.0000000E-01" "\n" +
           header("           1") +
           "BEST FIT SO FAR:" "   1.00" "  " "   3.00" "  " "       7.000" "  " " 9.0000000E-01" "\n" +
           header("           2") +
           "  1" "  " "  1" "  " "  2" "  " "       8.000" " 9.0000000E-01" "\n"
           "  2" "  " "  1" "  " "  4" "  " "      -2.500" " 1.0000000E-01" "\n"
           "BEST FIT SO FAR:" "   1.00" "  " "   3.00" "  " "       7.000" "  " " 9.0000000E-01" "\n" +
           closing_rule +
           "MAXFITNESS:" "   1.00" "  " "   3.00" "  " "       7.000" "  " " 9.0000000E-01" "\n",
       header("           0") +
           "  1" "  " "   1.00" "  " "   1.00" "  " "       1.000" " 2.0000000E-01" "\n"
           "  2" "  " "   1.00" "  " "   3.00" "  " "       7.000" " 9.0000000E-01" "\n"
           "BEST FIT SO FAR:" "   1.00" "  " "   3.00" "  " "       7.000" "  " " 9.0000000E-01" "\n" +
           header("           1") +
           "BEST FIT SO FAR:" "   1.00" "  " "   3.00" "  " "       7.000" "  " " 9.0000000E-01" "\n" +
           header("           2") +
           "  1" "  " "   1.00" "  " "   2.00" "  " "       8.000" " 9.0000000E-01" "\n"
           "  2" "  " "   1.00" "  " "   4.00" "  " "      -2.500" " 1.0000000E-01" "\n"
           "BEST FIT SO FAR:" "   1.00" "  " "   3.00" "  " "       7.000" "  " " 9.0000000E-01" "\n" +
           closing_rule +
           "MAXFITNESS:" "   1.00" "  " "   3.00" "  " "       7.000" "  " " 9.0000000E-01" "\n"},

      {"a fitness that is not a number replaces the best, and is replaced by the next",
       2,
       {{{1, 1, 1, 0.5}, {1, 2, 2, not_a_number}}, {{1, 5, 3, -5.0}}},
       header("           0") +
           "  1" "  " "  1" "  " "  1" "  " "       1.000" " 5.0000000E-01" "\n"
           "  2" "  " "  1" "  " "  2" "  " "       2.000" "??????????????" "\n"
           "BEST FIT SO FAR:" "   1.00" "  " "   2.00" "  " "       2.000" "  " "??????????????" "\n" +
           header("           1") +
           "  1" "  " "  1" "  " "  5" "  " "       3.000" "-5.0000000E+00" "\n"
           "BEST FIT SO FAR:" "   1.00" "  " "   5.00" "  " "       3.000" "  " "-5.0000000E+00" "\n" +
           closing_rule +
           "MAXFITNESS:" "   1.00" "  " "   5.00" "  " "       3.000" "  " "-5.0000000E+00" "\n",
       header("           0") +
           "  1" "  " "   1.00" "  " "   1.00" "  " "       1.000" " 5.0000000E-01" "\n"
           "  2" "  " "   1.00" "  " "   2.00" "  " "       2.000" "??????????????" "\n"
           "BEST FIT SO FAR:" "   1.00" "  " "   2.00" "  " "       2.000" "  " "??????????????" "\n" +
           header("           1") +
           "  1" "  " "   1.00" "  " "   5.00" "  " "       3.000" "-5.0000000E+00" "\n"
           "BEST FIT SO FAR:" "   1.00" "  " "   5.00" "  " "       3.000" "  " "-5.0000000E+00" "\n" +
           closing_rule +
           "MAXFITNESS:" "   1.00" "  " "   5.00" "  " "       3.000" "  " "-5.0000000E+00" "\n"},

      {"no fitness above -1: the best is never replaced",
       1,
       {{{1, 1, 4, -1.0}, {1, 2, 5, -2.0}}},
       header("           0") +
           "  1" "  " "  1" "  " "  1" "  " "       4.000" "-1.0000000E+00" "\n"
           "  2" "  " "  1" "  " "  2" "  " "       5.000" "-2.0000000E+00" "\n"
           "BEST FIT SO FAR:" "   0.00" "  " "   0.00" "  " "       0.000" "  " "-1.0000000E+00" "\n" +
           closing_rule +
           "MAXFITNESS:" "   0.00" "  " "   0.00" "  " "       0.000" "  " "-1.0000000E+00" "\n",
       header("           0") +
           "  1" "  " "   1.00" "  " "   1.00" "  " "       4.000" "-1.0000000E+00" "\n"
           "  2" "  " "   1.00" "  " "   2.00" "  " "       5.000" "-2.0000000E+00" "\n"
           "BEST FIT SO FAR:" "   0.00" "  " "   0.00" "  " "       0.000" "  " "-1.0000000E+00" "\n" +
           closing_rule +
           "MAXFITNESS:" "   0.00" "  " "   0.00" "  " "       0.000" "  " "-1.0000000E+00" "\n"},

      {"maxgen 0: no closing block; the report file is completed at the stop",
       0,
       {{{1, 1, 6, 0.0}}},
       header("           0") +
           "  1" "  " "  1" "  " "  1" "  " "       6.000" " 0.0000000E+00" "\n"
           "BEST FIT SO FAR:" "   1.00" "  " "   1.00" "  " "       6.000" "  " " 0.0000000E+00" "\n",
       header("           0") +
           "  1" "  " "   1.00" "  " "   1.00" "  " "       6.000" " 0.0000000E+00" "\n"
           "BEST FIT SO FAR:" "   1.00" "  " "   1.00" "  " "       6.000" "  " " 0.0000000E+00" "\n"},

      {"a generation after the last starts a new report file",
       1,
       {{{1, 1, 6, 0.5}}, {{1, 2, 7, 0.25}}},
       header("           1") +
           "  1" "  " "  1" "  " "  2" "  " "       7.000" " 2.5000000E-01" "\n"
           "BEST FIT SO FAR:" "   1.00" "  " "   1.00" "  " "       6.000" "  " " 5.0000000E-01" "\n",
       header("           0") +
           "  1" "  " "   1.00" "  " "   1.00" "  " "       6.000" " 5.0000000E-01" "\n"
           "BEST FIT SO FAR:" "   1.00" "  " "   1.00" "  " "       6.000" "  " " 5.0000000E-01" "\n" +
           closing_rule +
           "MAXFITNESS:" "   1.00" "  " "   1.00" "  " "       6.000" "  " " 5.0000000E-01" "\n" +
           header("           1") +
           "  1" "  " "   1.00" "  " "   2.00" "  " "       7.000" " 2.5000000E-01" "\n"
           "BEST FIT SO FAR:" "   1.00" "  " "   1.00" "  " "       6.000" "  " " 5.0000000E-01" "\n"},
  };
}

// Candidate k's indices at places 2k - 1 and 2k of the candidate list, its fitness and
// figure number at the same places of the result store.
void report(std::int32_t maxgen, const generation& g) {
  // The buffers outlive each call, so both are zeroed first. Otherwise places past g.size() would
  // keep values from an earlier, longer generation.
  static communicate::real_buffer listin;
  static communicate::real_buffer plistout;
  listin.fill(0.0);
  plistout.fill(0.0);
  // Candidate k = 1 goes to listin[2] and listin[3], and its fitness and figure go to plistout[2]
  // and plistout[3]. The fitness comes before the figure in the result store.
  for (std::size_t k = 0; k < g.size(); ++k) {
    listin[2 * k] = g[k].temperature_index;
    listin[2 * k + 1] = g[k].density_index;
    plistout[2 * k] = g[k].fitness;
    plistout[2 * k + 1] = g[k].figure;
  }
  // The generation counter and the best are kept by the report between calls. The test only feeds
  // generations in order, and each call prints the next gen number.
  driver::report::write_generation(maxgen, static_cast<std::int32_t>(g.size()), listin, plistout);
}

// The note on standard error: due when the closing block is written (generation maxgen is
// among those reported) and no candidate up to then had a fitness above -1.0 (or one that
// is not a number, which takes the best as well).
std::string expected_note(const report_case& c) {
  // No note when maxgen is below 1 or fewer than maxgen generations were fed, because the closing
  // block is then never written. For example, the maxgen 0 case expects an empty standard error.
  if (c.maxgen < 1 || c.generations.size() < static_cast<std::size_t>(c.maxgen)) return "";
  for (std::size_t g = 0; g < static_cast<std::size_t>(c.maxgen); ++g) {
    for (const result& r : c.generations[g]) {
      // True for any fitness above -1.0 and also for NaN, since every comparison with NaN is
      // false. So the NaN of the third case counts as a candidate that took the best.
      if (!(r.fitness <= -1.0)) return "";
    }
  }
  // Example: the fourth case, maxgen 1 with fitnesses -1.0 and -2.0, reaches here because neither
  // is above -1.0.
  return "master: no candidate's fitness was above the report's starting best of -1.0, so the best lines name "
         "no candidate (a larger fitness is better)\n";
}

// Each case gets a fresh scratch directory and its own child process. The counter and best carried
// between write_generation calls therefore start anew per case, and fort.10 is read from that
// directory afterwards.
TEST(report, ReportFileAndStandardOutput) {
  for (const report_case& c : report_cases()) {
    SCOPED_TRACE(c.name);
    scratch_dir dir;
    child_end end = run_in_child(dir, [&] {
      // Every generation of the case is reported with the same maxgen, in order.
      for (const generation& g : c.generations) report(c.maxgen, g);
    });
    EXPECT_EQ(end.exit_status, 0);
    EXPECT_EQ(dir.read("fort.10"), c.report_file);
    EXPECT_EQ(end.out, c.standard_output);
    // The note is only on standard error, so it never disturbs the two compared report texts.
    EXPECT_EQ(end.err, expected_note(c));
  }
}

// A report set to a state part-way through a run goes on from it: the generation numbers
// continue from its igen, its best stays until a strictly greater fitness comes, and the
// closing block comes in generation maxgen of the run. The process first reports a whole
// run of its own with a far better best (5.0), which the restored state must replace.
TEST(report, GoesOnFromARestoredState) {
  scratch_dir dir;
  // The first run (maxgen 1, fitness 5.0) writes its closing block and leaves a best of 5.0 and a
  // counter past generation 0. The restore must replace both, or gen=1 and the 0.9 best below
  // would not appear.
  child_end end = run_in_child(dir, [] {
    report(1, {{4, 4, 20, 5.0}});
    static driver::run_state part_way;  // static: the state's stores are large
    // With igen 1 the next reported generation prints gen=1. The restored best is fitness 0.9 at
    // indices 1 and 3 with figure 7.
    part_way.report.igen = 1;
    part_way.report.best = {.fitmax = 0.9, .te_fit = 1.0, .na_fit = 3.0, .fig = 7.0, .named = true};
    driver::restore_run_state(part_way);
    // 0.9 only equals the restored best, so the restored best stays, and 0.5 is lower.
    report(3, {{2, 1, 8, 0.9}, {2, 2, 9, 0.5}});
    // 0.95 is strictly greater than 0.9 and replaces the best. This is gen=2, the last of a maxgen
    // 3 run, so the closing block follows with the new best.
    report(3, {{3, 4, 12.5, 0.95}});
  });
  // Tails of the best lines after their label. They are the same on both outputs because best
  // lines print indices with two decimals in the file too.
  const std::string restored_best = "   1.00" "  " "   3.00" "  " "       7.000" "  " " 9.0000000E-01" "\n";
  const std::string new_best = "   3.00" "  " "   4.00" "  " "      12.500" "  " " 9.5000000E-01" "\n";
  const std::string first_run_best = "   4.00" "  " "   4.00" "  " "      20.000" "  " " 5.0000000E+00" "\n";
  EXPECT_EQ(end.exit_status, 0);
  // The first run closed the report file; the restored run's first line makes a new one.
  EXPECT_EQ(dir.read("fort.10"),
            header("           1") +
                "  1" "  " "  2" "  " "  1" "  " "       8.000" " 9.0000000E-01" "\n"
                "  2" "  " "  2" "  " "  2" "  " "       9.000" " 5.0000000E-01" "\n"
                "BEST FIT SO FAR:" + restored_best +
                header("           2") +
                "  1" "  " "  3" "  " "  4" "  " "      12.500" " 9.5000000E-01" "\n"
                "BEST FIT SO FAR:" + new_best + closing_rule + "MAXFITNESS:" + new_best);
  // Standard output keeps both runs, and the first run's closing block is followed directly by the
  // restored run's header.
  EXPECT_EQ(end.out,
            header("           0") +
                "  1" "  " "   4.00" "  " "   4.00" "  " "      20.000" " 5.0000000E+00" "\n"
                "BEST FIT SO FAR:" + first_run_best + closing_rule + "MAXFITNESS:" + first_run_best +
                header("           1") +
                "  1" "  " "   2.00" "  " "   1.00" "  " "       8.000" " 9.0000000E-01" "\n"
                "  2" "  " "   2.00" "  " "   2.00" "  " "       9.000" " 5.0000000E-01" "\n"
                "BEST FIT SO FAR:" + restored_best +
                header("           2") +
                "  1" "  " "   3.00" "  " "   4.00" "  " "      12.500" " 9.5000000E-01" "\n"
                "BEST FIT SO FAR:" + new_best + closing_rule + "MAXFITNESS:" + new_best);
  // No note: fitnesses above -1.0 were reported in both runs.
  EXPECT_EQ(end.err, "");
}

}  // namespace
