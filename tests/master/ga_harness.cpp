// An optimiser's run through the run object both front ends open (farm/run.hpp), as the
// library's callers make it: generations of candidates of its own choosing, the master's
// options for the rest.
//
//   ga_harness CANDIDATES [MASTER OPTIONS...]
//
// Each line of the file CANDIDATES is one generation: its candidates as pairs "t d" of a
// temperature row and a density row, repeats allowed. The run has as many generations as
// lines; the population its journal's header names is the first line's. The tables come
// from the working directory; the process ends as the master does.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "communicate/interruption.hpp"
#include "communicate/state.hpp"
#include "farm/command_line.hpp"
#include "farm/run.hpp"
#include "textio/textio.hpp"

namespace {

communicate::real_buffer listin{};
communicate::real_buffer plistout{};

std::vector<std::vector<double>> generations_in(const char* path) {
  std::vector<std::vector<double>> generations;
  std::ifstream file(path);
  for (std::string line; std::getline(file, line);) {
    std::istringstream rows(line);
    std::vector<double> candidates;
    for (double row = 0; rows >> row;) candidates.push_back(row);
    generations.push_back(candidates);
  }
  return generations;
}

}  // namespace

int main(int argc, char** argv) {
  communicate::let_output_failures_be_errors();
  if (argc < 2) {
    std::fputs("usage: ga_harness CANDIDATES [MASTER OPTIONS...]\n", stderr);
    return 2;
  }
  const std::vector<std::vector<double>> generations = generations_in(argv[1]);
  std::vector<const char*> args{argv[0]};
  for (int i = 2; i < argc; ++i) args.push_back(argv[i]);
  farm::command_line_outcome command = farm::read_command_line(static_cast<int>(args.size()), args.data());
  if (!command.settings) {
    std::fputs(command.error.c_str(), stderr);
    return command.exit_status;
  }
  farm::run_settings settings = *command.settings;
  const auto maxgen = static_cast<std::int32_t>(generations.size());
  settings.generations = maxgen;
  settings.population = generations.empty() ? 0 : static_cast<std::int32_t>(generations.front().size() / 2);
  farm::open_run(settings);
  for (const std::vector<double>& g : generations) {
    listin.fill(0.0);
    std::copy(g.begin(), g.end(), listin.begin());
    farm::evaluate_generation(maxgen, static_cast<std::int32_t>(g.size() / 2), listin, plistout);
  }
  communicate::stop_if_interrupted("master");
  farm::close_run();
  textio::stop(0);
}
