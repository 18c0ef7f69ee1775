// The whole evaluation routine over several calls, with the pool's evaluation replaced by
// a recording stand-in (recording_subq.cpp): tables loaded and echoed once, vectors
// handed over, the report, and the population limit on every call.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "communicate/state.hpp"
#include "driver/run_state.hpp"
#include "driver/subfort.hpp"
#include "support/child_run.hpp"

namespace {

using farm_test::child_end;
using farm_test::run_in_child;
using farm_test::scratch_dir;

const std::string density = "2\n0.5 2.0\n1 1 1 1 1 2 2 2 2 2\n2 2 2 2 2 1 1 1 1 1\n";
const std::string temperature = "1\n1000.0\n1 1 1 1 1 1 1 1 1 1\n";

void write_tables(const scratch_dir& dir) {
  dir.write("seq_d.in", density);
  dir.write("seq_t.in", temperature);
}

const std::string table_lines =
    " densarray=  0.500000000000000        2.00000000000000     \n"
    " ndens=           2\n"
    " temparray=   1000.00000000000     \n"
    " ntemp=           1\n";

const std::string dash = " " + std::string(43, '-') + "\n";
std::string header(const char* generation_field) {
  return " \n TempIndx DensIndx Fig.Num. Fitness\n" + dash + " gen=" + generation_field + "\n";
}

// The vectors of candidates (1, 1) and (1, 2): temperature row 1 picks 1000 ten times,
// density row 1 picks 0.5 five times and then 2.0, row 2 the other way round.
const std::string vector_1_1 = "1000 0.5 1000 0.5 1000 0.5 1000 0.5 1000 0.5 1000 2 1000 2 1000 2 1000 2 1000 2\n";
const std::string vector_1_2 = "1000 2 1000 2 1000 2 1000 2 1000 2 1000 0.5 1000 0.5 1000 0.5 1000 0.5 1000 0.5\n";

// What the stand-in writes for candidates (1, 1) and (1, 2) of a run of maxgen 2.
const std::string handed_over = "subq maxgen=2 ipopsize=2 nin=20\n" + vector_1_1 + vector_1_2;

const std::string candidate_lines =
    "  1" "  " "   1.00" "  " "   1.00" "  " "       1.000" " 1.0000000E-01" "\n"
    "  2" "  " "   1.00" "  " "   2.00" "  " "       2.000" " 2.0000000E-01" "\n";
const std::string best_so_far =
    "BEST FIT SO FAR:" "   1.00" "  " "   2.00" "  " "       2.000" "  " " 2.0000000E-01" "\n";

// The best-so-far line and the closing block of a run's last generation with this best.
std::string last_best_lines(const std::string& best) {
  return "BEST FIT SO FAR:" + best + " \n" + dash + "MAXFITNESS:" + best;
}

const std::string population_line = " Error(Stop): population size greater then ipsz parameter\n";

// Candidates (1, first_density) and (1, second_density).
communicate::real_buffer two_candidates(double first_density = 1.0, double second_density = 2.0) {
  communicate::real_buffer list{};
  list[0] = 1.0;
  list[1] = first_density;
  list[2] = 1.0;
  list[3] = second_density;
  return list;
}

TEST(subfort, TablesOnceThenVectorsEvaluationAndReportEveryCall) {
  scratch_dir dir;
  write_tables(dir);
  child_end end = run_in_child(dir, [] {
    static communicate::real_buffer plistout{};
    const communicate::real_buffer list = two_candidates();
    driver::subfort(2, 2, list, plistout);
    driver::subfort(2, 2, list, plistout);
  });
  EXPECT_EQ(end.exit_status, 0);
  EXPECT_EQ(end.out, table_lines + handed_over + header("           0") + candidate_lines + best_so_far +
                         handed_over + header("           1") + candidate_lines + best_so_far + " \n" +
                         dash + "MAXFITNESS:" "   1.00" "  " "   2.00" "  " "       2.000" "  "
                         " 2.0000000E-01" "\n");
  EXPECT_EQ(dir.names(), (std::set<std::string>{"seq_d.in", "seq_t.in", "fort.10"}));
}

// A second run of one generation in the same process, after the run's state is reset:
// the tables are loaded and echoed again, the report starts again at generation 0 and a
// new report file, and the best is the second run's own. Its candidates come the other
// way round, so a best kept from the first run (fitness 0.2 for candidate (1, 2)) would
// stay and show in its best lines instead of candidate (1, 1) with 0.2.
TEST(subfort, ARunAfterTheStateIsResetLoadsAndReportsAsAFreshProcessWould) {
  scratch_dir dir;
  write_tables(dir);
  child_end end = run_in_child(dir, [] {
    static communicate::real_buffer plistout{};
    driver::subfort(1, 2, two_candidates(1.0, 2.0), plistout);
    driver::reset_run_state();
    driver::subfort(1, 2, two_candidates(2.0, 1.0), plistout);
  });
  const std::string first_run_best = "   1.00" "  " "   2.00" "  " "       2.000" "  " " 2.0000000E-01" "\n";
  const std::string second_run_best = "   1.00" "  " "   1.00" "  " "       2.000" "  " " 2.0000000E-01" "\n";
  const std::string second_run_file =
      header("           0") +
      "  1" "  " "  1" "  " "  2" "  " "       1.000" " 1.0000000E-01" "\n"
      "  2" "  " "  1" "  " "  1" "  " "       2.000" " 2.0000000E-01" "\n" +
      last_best_lines(second_run_best);
  EXPECT_EQ(end.exit_status, 0);
  EXPECT_EQ(end.out,
            table_lines + "subq maxgen=1 ipopsize=2 nin=20\n" + vector_1_1 + vector_1_2 + header("           0") +
                candidate_lines + last_best_lines(first_run_best) +
                table_lines + "subq maxgen=1 ipopsize=2 nin=20\n" + vector_1_2 + vector_1_1 + header("           0") +
                "  1" "  " "   1.00" "  " "   2.00" "  " "       1.000" " 1.0000000E-01" "\n"
                "  2" "  " "   1.00" "  " "   1.00" "  " "       2.000" " 2.0000000E-01" "\n" +
                last_best_lines(second_run_best));
  EXPECT_EQ(dir.read("fort.10"), second_run_file);
}

TEST(subfort, APopulationAboveTwoHundredStopsBeforeAnyTableIsOpened) {
  scratch_dir dir;
  child_end end = run_in_child(dir, [] {
    static communicate::real_buffer plistout{};
    driver::subfort(1, 201, two_candidates(), plistout);
  });
  EXPECT_EQ(end.out, population_line);
  EXPECT_EQ(end.exit_status, 1);
  EXPECT_TRUE(dir.names().empty());
}

TEST(subfort, APopulationAboveTwoHundredIsRefusedOnALaterCallToo) {
  scratch_dir dir;
  write_tables(dir);
  child_end end = run_in_child(dir, [] {
    static communicate::real_buffer plistout{};
    const communicate::real_buffer list = two_candidates();
    driver::subfort(2, 2, list, plistout);
    driver::subfort(2, 201, list, plistout);
  });
  EXPECT_EQ(end.out, table_lines + handed_over + header("           0") + candidate_lines + best_so_far +
                         population_line);
  EXPECT_EQ(end.exit_status, 1);
}

TEST(subfort, APopulationOfTwoHundredIsEvaluated) {
  scratch_dir dir;
  write_tables(dir);
  child_end end = run_in_child(dir, [] {
    static communicate::real_buffer list{};
    static communicate::real_buffer plistout{};
    list.fill(1.0);
    driver::subfort(1, 200, list, plistout);
  });
  EXPECT_EQ(end.exit_status, 0);
  EXPECT_NE(end.out.find("subq maxgen=1 ipopsize=200 nin=20\n"), std::string::npos);
  EXPECT_NE(end.out.find("\n200  "), std::string::npos);  // the last candidate's line
}

}  // namespace
