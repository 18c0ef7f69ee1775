// The master: reads its settings from the command line (every default the test driver's
// fixed value), then evaluates `generations` generations of `population` candidates,
// generation g pairing temperature row g with density rows 1 to P; then a normal stop.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "communicate/interruption.hpp"
#include "communicate/state.hpp"
#include "farm/command_line.hpp"
#include "farm/run.hpp"
#include "textio/textio.hpp"

namespace {

// Static: two stores of 10000 reals each, alive for the whole run.
communicate::real_buffer candidates{};
communicate::real_buffer plistout{};

// Candidate j is (g, j): the generation number as its temperature row, j as its density
// row. Places after the last candidate hold 0.0.
void build_population(std::int32_t generation, std::int32_t ipopsize) {
  candidates.fill(0.0);
  std::size_t p = 0;
  for (std::int32_t j = 1; j <= ipopsize; ++j) {
    candidates[p++] = static_cast<double>(generation);
    candidates[p++] = static_cast<double>(j);
  }
}

}  // namespace

int main(int argc, char** argv) {
  communicate::let_output_failures_be_errors();
  const farm::command_line_outcome command = farm::read_command_line(argc, argv);
  if (!command.settings) {
    std::fputs(command.output.c_str(), stdout);
    std::fputs(command.error.c_str(), stderr);
    return command.exit_status;
  }
  const farm::run_settings& settings = *command.settings;
  farm::open_run(settings);

  const std::int32_t maxgen = settings.generations;
  const std::int32_t ipopsize = settings.population;
  for (std::int32_t generation = 1; generation <= maxgen; ++generation) {
    build_population(generation, ipopsize);
    farm::evaluate_generation(maxgen, ipopsize, candidates, plistout);
  }
  // A signal that came after the last receive still makes this an interrupted run.
  communicate::stop_if_interrupted("master");
  farm::close_run();
  textio::stop(0);
}
