// What a harness run on the test tables must give, from the layout rules of the report
// and the test workers' scoring, computed here independently of the code under test.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace master_test {

inline constexpr int pool_size = 12;  // the master's fixed number of worker tasks

// Both tables hold the values 1, 2, ..., 200, and row r the positions r, r+1, ..., r+9,
// wrapping past 200, so the test workers' first result for candidate (t, d) is 1000 t + d.
// With fewer rows, the table holds rows 1 to `rows` of that.
std::string table_text(int rows = 200);

struct expected_run {
  std::string report_file;  // fort.10
  std::string report_out;   // standard output after the table echo
};

// The harness's run: generation g holds the candidates (maxgen - g + 1, j), j = 1..popsize.
// Candidate k shows the answer computed from the vector of candidate answered_from(k).
expected_run expected_harness_run(int maxgen, int popsize, int (*answered_from)(int) = [](int k) { return k; });

// The master program's run with --generations, --population and --workers: generation g
// holds the candidates (g, j), j = 1..popsize.
expected_run expected_master_run(int generations, int popsize, int workers);

// A run of any candidates on the test tables, generation after generation (the test
// driver's own, or an optimiser's through the library), on a pool of `workers`.
using candidate = std::pair<int, int>;  // temperature and density row
expected_run expected_run_of_candidates(const std::vector<std::vector<candidate>>& generations, int workers);

// Standard output after the echo of the tables, which ends with the "ntemp=" line.
std::string after_table_echo(const std::string& out);

}  // namespace master_test
