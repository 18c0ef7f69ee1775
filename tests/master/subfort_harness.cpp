// Runs the evaluation routine as the master's driver does, with a generation count and a
// population size of the test's choosing:
//
//   subfort_harness MAXGEN POPSIZE [--jobs FILE] [--trace FILE] [--progress] [--summary]
//                  [--job-timeout SECONDS] [--max-attempts N] [--respawn]
//
// The options after the two numbers ask for the run's observers and set the queue's
// handling of stuck and crashing workers, as the master's do.
// Candidate j of generation g is (MAXGEN - g + 1, j): temperature row MAXGEN - g + 1 and
// density row j, so the first generation holds the fittest candidates of the run under
// the test workers' scoring. The tables seq_t.in and seq_d.in come from the working
// directory; the process ends as the master does.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "communicate/interruption.hpp"
#include "communicate/queue_settings.hpp"
#include "communicate/state.hpp"
#include "driver/run_observers.hpp"
#include "driver/subfort.hpp"
#include "textio/textio.hpp"

namespace {

communicate::real_buffer candidates{};
communicate::real_buffer plistout{};

[[noreturn]] void usage() {
  textio::write_free(textio::stderr_unit,
                     {"usage: subfort_harness MAXGEN POPSIZE [--jobs FILE] [--trace FILE] [--progress] [--summary] "
                      "[--job-timeout SECONDS] [--max-attempts N] [--respawn]"});
  textio::stop(2);
}

driver::observer_settings observing(int argc, char** argv) {
  driver::observer_settings s;
  for (int i = 3; i < argc; ++i) {
    const std::string_view option = argv[i];
    const bool has_value = i + 1 < argc;
    if (option == "--jobs" && has_value) s.jobs_file = argv[++i];
    else if (option == "--trace" && has_value) s.trace_file = argv[++i];
    else if (option == "--progress") s.progress = true;
    else if (option == "--no-progress") s.progress = false;
    else if (option == "--summary") s.summary = true;
    else if ((option == "--job-timeout" || option == "--max-attempts") && has_value) ++i;  // read below
    else if (option != "--respawn") usage();
  }
  return s;
}

// The queue's settings among the options; the observers' are read above.
communicate::queue_settings queue_handling(int argc, char** argv) {
  communicate::queue_settings q;
  for (int i = 3; i < argc; ++i) {
    const std::string_view option = argv[i];
    if (option == "--respawn") q.respawn = true;
    if (i + 1 >= argc) continue;
    if (option == "--job-timeout") q.job_timeout_seconds = static_cast<std::int32_t>(std::atoi(argv[++i]));
    else if (option == "--max-attempts") q.max_attempts = static_cast<std::int32_t>(std::atoi(argv[++i]));
  }
  return q;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) usage();
  const auto maxgen = static_cast<std::int32_t>(std::atoi(argv[1]));
  const auto popsize = static_cast<std::int32_t>(std::atoi(argv[2]));
  communicate::set_queue_settings(queue_handling(argc, argv));
  driver::start_run_observers(observing(argc, argv), maxgen);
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
