// The test driver: one generation of twelve candidates, temperature row 1 paired with
// each of the density rows 1 to 12, evaluated by subfort; then a normal stop.
#include <cstddef>
#include <cstdint>

#include "communicate/interruption.hpp"
#include "communicate/state.hpp"
#include "driver/subfort.hpp"
#include "textio/textio.hpp"

namespace {

constexpr std::int32_t maxgen = 1;
constexpr std::int32_t ipopsize = 12;

// Static: two stores of 10000 reals each, alive for the whole run.
communicate::real_buffer candidates{};
communicate::real_buffer plistout{};

// Candidate j is (g, j): the generation number as its temperature row, j as its density
// row. Places after the last candidate hold 0.0.
void build_population(std::int32_t generation) {
  candidates.fill(0.0);
  std::size_t p = 0;
  for (std::int32_t j = 1; j <= ipopsize; ++j) {
    candidates[p++] = static_cast<double>(generation);
    candidates[p++] = static_cast<double>(j);
  }
}

}  // namespace

int main() {
  communicate::let_output_failures_be_errors();
  for (std::int32_t generation = 1; generation <= maxgen; ++generation) {
    build_population(generation);
    driver::subfort(maxgen, ipopsize, candidates, plistout);
  }
  // A signal that came after the last receive still makes this an interrupted run.
  communicate::stop_if_interrupted("master");
  textio::stop(0);
}
