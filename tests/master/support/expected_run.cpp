#include "support/expected_run.hpp"

#include "support/expected_text.hpp"

#include <functional>

namespace master_test {

namespace {

// ---- tables the test can compute with ------------------------------------------------
//
// Both tables hold the values 1, 2, ..., 200, and row r the positions r, r+1, ..., r+9,
// wrapping past 200. So row r picks the values value(r, 1..10) below, and the test
// workers' first result for candidate (t, d) is 1000 t + d.

constexpr int table_rows = 200;

int value(int row, int k) { return (row + k - 2) % table_rows + 1; }

}  // namespace

std::string table_text(int rows) {
  std::string text = std::to_string(table_rows) + "\n";
  for (int i = 1; i <= table_rows; ++i) text += std::to_string(i) + (i % 10 == 0 ? ".0\n" : ".0 ");
  for (int r = 1; r <= rows; ++r) {
    for (int k = 1; k <= 10; ++k) text.append(" ").append(std::to_string(value(r, k)));
    text += "\n";
  }
  return text;
}

namespace {

struct evaluated {
  double fitness;
  double figure;
};

// What the test workers answer for candidate (t, d): the vector is T1, N1, ..., T10, N10.
evaluated echo_worker(int t, int d) {
  double sum = 0.0;
  for (int k = 1; k <= 10; ++k) sum += value(t, k) + value(d, k);
  return {1000.0 * t + d, sum};
}

// ---- the report, from its layout rules --------------------------------------------

const std::string dash_line = " " + std::string(43, '-') + "\n";

std::string header(int igen) {
  return " \n TempIndx DensIndx Fig.Num. Fitness\n" + dash_line + " gen=" + int_item(igen) + "\n";
}

std::string best_fields(double te, double na, double fig, double fitmax) {
  return format("%7.2f  %7.2f  %12.3f  %14.7E\n", te, na, fig, fitmax);
}

std::string kill_notices(int workers) {
  std::string lines;
  for (int w = 0; w < workers; ++w) lines += " Kill notice from proc =" + int_item(w) + "  has been sent!\n";
  return lines;
}

// Generation g holds the candidates generations[g - 1]. Candidate k shows the answer
// computed from the vector of candidate answered_from(k).
expected_run expected_run_of(const std::vector<std::vector<candidate>>& generations, int workers,
                             int (*answered_from)(int)) {
  expected_run run;
  double fitmax = -1.0, te = 0.0, na = 0.0, fig = 0.0;
  const int maxgen = static_cast<int>(generations.size());
  for (int g = 1; g <= maxgen; ++g) {
    const std::vector<candidate>& population = generations[static_cast<std::size_t>(g - 1)];
    if (g == maxgen) run.report_out += kill_notices(workers);  // the pool is told to stop before the last report
    run.report_file += header(g - 1);
    run.report_out += header(g - 1);
    for (int k = 1; k <= static_cast<int>(population.size()); ++k) {
      const auto [t, d] = population[static_cast<std::size_t>(k - 1)];
      const candidate answering = population[static_cast<std::size_t>(answered_from(k) - 1)];
      const evaluated e = echo_worker(answering.first, answering.second);
      if (e.fitness > fitmax) {
        fitmax = e.fitness;
        te = t;
        na = d;
        fig = e.figure;
      }
      run.report_file += format("%3d  %3d  %3d  %12.3f%14.7E\n", k, t, d, e.figure, e.fitness);
      run.report_out += format("%3d  %7.2f  %7.2f  %12.3f%14.7E\n", k, double(t), double(d), e.figure, e.fitness);
    }
    run.report_out += "BEST FIT SO FAR:" + best_fields(te, na, fig, fitmax);
    run.report_file += "BEST FIT SO FAR:" + best_fields(te, na, fig, fitmax);
    if (g == maxgen) {
      const std::string closing = " \n" + dash_line + "MAXFITNESS:" + best_fields(te, na, fig, fitmax);
      run.report_file += closing;
      run.report_out += closing;
    }
  }
  return run;
}

// Generation g of maxgen holds the candidates (temperature_of(g), j), j = 1..popsize.
std::vector<std::vector<candidate>> populations(int maxgen, int popsize, const std::function<int(int)>& temperature_of) {
  std::vector<std::vector<candidate>> generations;
  for (int g = 1; g <= maxgen; ++g) {
    std::vector<candidate> population;
    for (int j = 1; j <= popsize; ++j) population.emplace_back(temperature_of(g), j);
    generations.push_back(population);
  }
  return generations;
}

}  // namespace

expected_run expected_harness_run(int maxgen, int popsize, int (*answered_from)(int)) {
  return expected_run_of(populations(maxgen, popsize, [maxgen](int g) { return maxgen - g + 1; }), pool_size,
                         answered_from);
}

expected_run expected_master_run(int generations, int popsize, int workers) {
  return expected_run_of(populations(generations, popsize, [](int g) { return g; }), workers, [](int k) { return k; });
}

expected_run expected_run_of_candidates(const std::vector<std::vector<candidate>>& generations, int workers) {
  return expected_run_of(generations, workers, [](int k) { return k; });
}

// Standard output after the echo of the tables, which ends with the "ntemp=" line.
std::string after_table_echo(const std::string& out) {
  const std::size_t ntemp = out.find("\n ntemp=");
  if (ntemp == std::string::npos) return "<no ntemp= line in>\n" + out;
  return out.substr(out.find('\n', ntemp + 1) + 1);
}

}  // namespace master_test
