// Runs the evaluation routine as the master's driver does, with a generation count and a
// population size of the test's choosing:
//
//   subfort_harness MAXGEN POPSIZE [--jobs FILE] [--trace FILE] [--progress] [--summary]
//                   [--journal FILE [--resume]]
//
// The options after the two numbers ask for the run's observers and its journal, as the
// master's do.
// Candidate j of generation g is (MAXGEN - g + 1, j): temperature row MAXGEN - g + 1 and
// density row j, so the first generation holds the fittest candidates of the run under
// the test workers' scoring. The tables seq_t.in and seq_d.in come from the working
// directory; the process ends as the master does.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "communicate/interruption.hpp"
#include "communicate/state.hpp"
#include "driver/run_journal.hpp"
#include "driver/run_observers.hpp"
#include "driver/subfort.hpp"
#include "textio/textio.hpp"

namespace {

communicate::real_buffer candidates{};
communicate::real_buffer plistout{};

[[noreturn]] void usage() {
  textio::write_free(textio::stderr_unit,
                     {"usage: subfort_harness MAXGEN POPSIZE [--jobs FILE] [--trace FILE] [--progress] [--summary]"
                      " [--journal FILE [--resume]]"});
  textio::stop(2);
}

driver::run_settings settings_of(int argc, char** argv) {
  driver::run_settings run;
  run.generations = static_cast<std::int32_t>(std::atoi(argv[1]));
  run.population = static_cast<std::int32_t>(std::atoi(argv[2]));
  driver::observer_settings& s = run.observers;
  for (int i = 3; i < argc; ++i) {
    const std::string_view option = argv[i];
    const bool has_value = i + 1 < argc;
    if (option == "--jobs" && has_value) s.jobs_file = argv[++i];
    else if (option == "--trace" && has_value) s.trace_file = argv[++i];
    else if (option == "--progress") s.progress = true;
    else if (option == "--no-progress") s.progress = false;
    else if (option == "--summary") s.summary = true;
    else if (option == "--journal" && has_value) run.journal.file = argv[++i];
    else if (option == "--resume") run.journal.resume = true;
    else usage();
  }
  return run;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) usage();
  const driver::run_settings settings = settings_of(argc, argv);
  const std::int32_t maxgen = settings.generations;
  const std::int32_t popsize = settings.population;
  driver::start_journal(settings);
  driver::start_run_observers(settings.observers, maxgen);
  for (std::int32_t g = 1; g <= maxgen; ++g) {
    candidates.fill(0.0);
    for (std::int32_t j = 1; j <= popsize; ++j) {
      candidates[static_cast<std::size_t>(2 * j - 2)] = static_cast<double>(maxgen - g + 1);
      candidates[static_cast<std::size_t>(2 * j - 1)] = static_cast<double>(j);
    }
    driver::subfort(maxgen, popsize, candidates, plistout);
  }
  communicate::stop_if_interrupted("master");
  driver::finish_run_observers();
  textio::stop(0);
}
