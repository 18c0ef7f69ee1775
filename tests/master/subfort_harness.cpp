// Runs the evaluation routine as the master's driver does, with a generation count and a
// population size of the test's choosing:
//
//   subfort_harness MAXGEN POPSIZE
//
// Candidate j of generation g is (MAXGEN - g + 1, j): temperature row MAXGEN - g + 1 and
// density row j, so the first generation holds the fittest candidates of the run under
// the test workers' scoring. The tables seq_t.in and seq_d.in come from the working
// directory; the process ends as the master does.
#include <cstdint>
#include <cstdlib>

#include "communicate/interruption.hpp"
#include "communicate/state.hpp"
#include "driver/subfort.hpp"
#include "textio/textio.hpp"

namespace {

communicate::real_buffer candidates{};
communicate::real_buffer plistout{};

}  // namespace

int main(int argc, char** argv) {
  communicate::let_output_failures_be_errors();
  if (argc != 3) {
    textio::write_free(textio::stderr_unit, {"usage: subfort_harness MAXGEN POPSIZE"});
    textio::stop(2);
  }
  const auto maxgen = static_cast<std::int32_t>(std::atoi(argv[1]));
  const auto popsize = static_cast<std::int32_t>(std::atoi(argv[2]));
  for (std::int32_t g = 1; g <= maxgen; ++g) {
    candidates.fill(0.0);
    for (std::int32_t j = 1; j <= popsize; ++j) {
      candidates[static_cast<std::size_t>(2 * j - 2)] = static_cast<double>(maxgen - g + 1);
      candidates[static_cast<std::size_t>(2 * j - 1)] = static_cast<double>(j);
    }
    driver::subfort(maxgen, popsize, candidates, plistout);
  }
  communicate::stop_if_interrupted("master");
  textio::stop(0);
}
