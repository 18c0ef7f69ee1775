// The master: reads its settings from the command line (every default the test driver's
// fixed value), then evaluates `generations` generations of `population` candidates,
// generation g pairing temperature row g with density rows 1 to P; then a normal stop.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "communicate/interruption.hpp"
#include "communicate/queue_settings.hpp"
#include "communicate/state.hpp"
#include "driver/command_line.hpp"
#include "driver/run_journal.hpp"
#include "driver/run_observers.hpp"
#include "driver/subfort.hpp"
#include "driver/subq.hpp"
#include "driver/tables.hpp"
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

void put_in_force(const driver::run_settings& settings) {
  driver::set_pool(settings.pool);
  communicate::set_queue_settings(settings.queue);
  driver::tables::set_table_files(settings.tables);
  if (settings.route) communicate::set_route(*settings.route);
}

}  // namespace

int main(int argc, char** argv) {
  communicate::let_output_failures_be_errors();
  const driver::command_line_outcome command = driver::read_command_line(argc, argv);
  if (!command.settings) {
    std::fputs(command.output.c_str(), stdout);
    std::fputs(command.error.c_str(), stderr);
    return command.exit_status;
  }
  const driver::run_settings& settings = *command.settings;
  put_in_force(settings);
  driver::start_journal(settings);
  driver::start_run_observers(settings.observers, settings.generations);

  const std::int32_t maxgen = settings.generations;
  const std::int32_t ipopsize = settings.population;
  for (std::int32_t generation = 1; generation <= maxgen; ++generation) {
    build_population(generation, ipopsize);
    driver::subfort(maxgen, ipopsize, candidates, plistout);
  }
  // A signal that came after the last receive still makes this an interrupted run.
  communicate::stop_if_interrupted("master");
  driver::finish_run_observers();
  textio::stop(0);
}
