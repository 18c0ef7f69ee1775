// vx: the example worker program, and the template for a worker of your own.
//
// The master spawns it, tells it the task list of the pool (from which it learns its own
// index), and then sends it one parameter vector at a time: 20 reals, ten temperatures
// interleaved with ten densities (T1, N1, T2, N2, ..., T10, N10). For every vector it
// answers two reals, the fitness first and the figure number second. The stop notice
// ends it. Everything but evaluate() is what every worker does; replace evaluate() with
// your own computation.
//
// The log file goes to the directory named by the environment variable FARM_LOGDIR
// (created when missing; the run scripts set it). Without it the worker stops at once
// with one line in fort.99 of its working directory.
//
// FARM_VX_DELAY (seconds, a decimal number up to an hour) makes every evaluation take at
// least that long, like a real model: for trying progress, timelines and interruptions.
#include <pvm3.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <span>
#include <string_view>
#include <thread>

#include "communicate/state.hpp"
#include "communicate/worker_messaging.hpp"
#include "communicate/worker_startup.hpp"
#include "textio/textio.hpp"

namespace {

constexpr std::string_view program = "vx";             // this program, as the master spawns it
constexpr std::string_view parent = "master";          // the program that spawned it
constexpr std::string_view log_dir_variable = "FARM_LOGDIR";
constexpr std::int32_t task_list_tag = 1;
constexpr std::int32_t work_tag = 2;                   // vectors in, results out, the stop notice
constexpr std::string_view delay_variable = "FARM_VX_DELAY";
constexpr double longest_delay_seconds = 3600.0;

struct evaluation {
  double fitness;  // larger is better
  double figure;   // reported with three decimals
};

// log10 that stays finite for values that are zero or negative.
double log10_of(double value) { return std::log10(std::max(value, std::numeric_limits<double>::min())); }

// A cheap stand-in for a real model. It scores how closely the temperatures follow the
// densities along the line log10(T) = 4 + log10(N) / 2, over the pairs (T_k, N_k):
//
//   d_k     = log10(T_k) - 4 - log10(N_k) / 2
//   fitness = 1 - mean of d_k^2              (1 at best; negative for a poor fit)
//   figure  = sum of (log10(T_k) - 4) * log10(N_k)
//
// Both are smooth in the logarithms of the inputs, deterministic, and vary in sign and
// magnitude over the sample tables. A vector of fewer than two reals scores 0 and 0.
evaluation evaluate(std::span<const double> vector) {
  const std::size_t pairs = vector.size() / 2;
  if (pairs == 0) return {0.0, 0.0};
  double squared_deviation = 0.0;
  double figure = 0.0;
  for (std::size_t k = 0; k < pairs; ++k) {
    const double log_t = log10_of(vector[2 * k]);
    const double log_n = log10_of(vector[2 * k + 1]);
    const double deviation = log_t - 4.0 - log_n / 2.0;
    squared_deviation += deviation * deviation;
    figure += (log_t - 4.0) * log_n;
  }
  return {1.0 - squared_deviation / static_cast<double>(pairs), figure};
}

// The time every evaluation takes at least. A value that is no number of seconds from 0
// to an hour is named in the log and not taken.
std::chrono::duration<double> evaluation_delay() {
  const char* text = std::getenv(std::string(delay_variable).c_str());
  if (text == nullptr || *text == '\0') return {};
  const std::string_view given(text);
  double seconds = 0.0;
  const auto [end, error] = std::from_chars(given.data(), given.data() + given.size(), seconds);
  if (error != std::errc() || end != given.data() + given.size() || !(seconds >= 0.0) ||
      seconds > longest_delay_seconds) {
    textio::write_free(communicate::log_unit, {"FARM_VX_DELAY is not a number of seconds from 0 to 3600; not taken"});
    return {};
  }
  return std::chrono::duration<double>(seconds);
}

}  // namespace

int main() {
  communicate::myinit(program, parent, log_dir_variable);
  communicate::x_rtids_p(task_list_tag, program);
  const std::chrono::duration<double> delay = evaluation_delay();

  for (;;) {
    std::int32_t istat = 0;
    communicate::x_rdat_p(work_tag, istat);
    if (istat == 0) break;  // the stop notice: no more vectors

    const auto vector = std::span<const double>(communicate::r8_frm_p).first(static_cast<std::size_t>(communicate::rcv_p));
    const evaluation result = evaluate(vector);
    if (delay.count() > 0.0) std::this_thread::sleep_for(delay);
    communicate::r8_frm_c[0] = result.fitness;
    communicate::r8_frm_c[1] = result.figure;
    communicate::snd_p = 2;
    communicate::x_sdat_p(work_tag);  // exactly one answer per vector
  }

  pvm_exit();
  textio::stop(0);
}
