// Text output against snprintf writing the same digits: a free-format statement of a
// text and five reals (two lines), and the report's F12.3, F7.2 and 1PE14.7 fields.
// Each pair is measured side by side; the table at the end gives the median time of
// each and their ratio, which holds on a shared, noisy machine where absolute times do not.
//
//   text_output_bench [--show-runs] [Google Benchmark flags, e.g. --benchmark_filter=free]
//
// Without --show-runs only the table is printed.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "bench/snprintf_text.hpp"
#include "textio/textio.hpp"

namespace {

constexpr int repetitions = 9;
constexpr double seconds_per_repetition = 0.1;
constexpr double ratio_goal = 1.5;  // textio may take this many times snprintf's time

// Values of the kind the system writes: table values, indices, fitnesses and figures,
// some in fixed point, some in exponent form. Cycled through so that no single value
// is all a benchmark sees.
constexpr std::array<double, 8> free_values = {1234.5678, 0.5, -3.25e-5, 6.02214076e23,
                                               42.0, 0.123456789012345, -987654.321, 7.5e-12};
constexpr std::array<double, 8> fixed_values = {7.0, 12345.678, -0.5, 99.125,
                                                3.14159, -250.0625, 0.001, 4096.5};
constexpr std::array<double, 8> scientific_values = {1.0, 123.456789, -0.5, 6.02214076e23,
                                                     1.5e-7, -9.87654321e10, 0.0, 2.5e33};
constexpr const char* line_text = "densarray=";
constexpr std::size_t reals_per_line = 5;

std::span<const double> line_reals(std::size_t i) {
  return std::span<const double>(free_values).subspan(i % (free_values.size() - reals_per_line + 1),
                                                      reals_per_line);
}

std::string textio_line(std::span<const double> reals) {
  std::array<textio::free_item, reals_per_line + 1> items{
      textio::free_item(line_text), reals[0], reals[1], reals[2], reals[3], reals[4]};
  return textio::free_format(items);
}

std::string textio_fixed(int w, int d, double v) { return textio::formatted({textio::edit::fixed(w, d, v)}); }
std::string textio_scientific(int w, int d, double v) {
  return textio::formatted({textio::edit::scientific(w, d, v)});
}

// ---- the pairs --------------------------------------------------------------------

void free_line_textio(benchmark::State& state) {
  std::size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(textio_line(line_reals(i++)));
}
void free_line_snprintf(benchmark::State& state) {
  std::size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(bench::snprintf_free_line(line_text, line_reals(i++)));
}

template <int W, int D>
void fixed_textio(benchmark::State& state) {
  std::size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(textio_fixed(W, D, fixed_values[i++ % fixed_values.size()]));
}
template <int W, int D>
void fixed_snprintf(benchmark::State& state) {
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(bench::snprintf_fixed(W, D, fixed_values[i++ % fixed_values.size()]));
  }
}

void scientific_textio(benchmark::State& state) {
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(textio_scientific(14, 7, scientific_values[i++ % scientific_values.size()]));
  }
}
void scientific_snprintf(benchmark::State& state) {
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(bench::snprintf_scientific(14, 7, scientific_values[i++ % scientific_values.size()]));
  }
}

struct pair {
  const char* name;
  benchmark::internal::Function* textio;
  benchmark::internal::Function* baseline;
};

const std::array<pair, 4> pairs = {{
    {"free-format line (text + 5 reals)", free_line_textio, free_line_snprintf},
    {"F12.3 field", fixed_textio<12, 3>, fixed_snprintf<12, 3>},
    {"F7.2 field", fixed_textio<7, 2>, fixed_snprintf<7, 2>},
    {"1PE14.7 field", scientific_textio, scientific_snprintf},
}};

// ---- same characters on both sides, or nothing is measured --------------------------

bool same_text(const std::string& what, const std::string& ours, const std::string& theirs) {
  if (ours == theirs) return true;
  std::fprintf(stderr, "text_output_bench: %s differs:\n  textio:   [%s]\n  snprintf: [%s]\n", what.c_str(),
               ours.c_str(), theirs.c_str());
  return false;
}

bool baselines_agree() {
  bool agree = true;
  for (std::size_t i = 0; i + reals_per_line <= free_values.size(); ++i) {
    agree &= same_text("free-format line", textio_line(line_reals(i)),
                       bench::snprintf_free_line(line_text, line_reals(i)));
  }
  for (double v : fixed_values) {
    agree &= same_text("F12.3", textio_fixed(12, 3, v), bench::snprintf_fixed(12, 3, v));
    agree &= same_text("F7.2", textio_fixed(7, 2, v), bench::snprintf_fixed(7, 2, v));
  }
  for (double v : scientific_values) {
    agree &= same_text("1PE14.7", textio_scientific(14, 7, v), bench::snprintf_scientific(14, 7, v));
  }
  return agree;
}

// ---- medians and ratios -----------------------------------------------------------

class median_reporter : public benchmark::ConsoleReporter {
 public:
  explicit median_reporter(bool show_runs) : show_runs_(show_runs) {}

  bool ReportContext(const Context& context) override {
    return show_runs_ ? ConsoleReporter::ReportContext(context) : true;
  }

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
        medians_[run.run_name.function_name] = run.GetAdjustedRealTime();
      }
    }
    if (show_runs_) ConsoleReporter::ReportRuns(runs);
  }
  const std::map<std::string, double>& medians() const { return medians_; }

 private:
  bool show_runs_;
  std::map<std::string, double> medians_;
};

std::string textio_name(const pair& p) { return std::string(p.name) + " / textio"; }
std::string baseline_name(const pair& p) { return std::string(p.name) + " / snprintf"; }

void print_ratios(const std::map<std::string, double>& medians) {
  std::printf("text output, ns per call (medians of %d repetitions):\n", repetitions);
  std::printf("  %-36s %10s %10s %8s  %s\n", "", "textio", "snprintf", "ratio", "goal");
  for (const pair& p : pairs) {
    const auto ours = medians.find(textio_name(p));
    const auto theirs = medians.find(baseline_name(p));
    if (ours == medians.end() || theirs == medians.end()) continue;
    const double ratio = ours->second / theirs->second;
    std::printf("  %-36s %10.1f %10.1f %8.3f  <= %.1f %s\n", p.name, ours->second, theirs->second, ratio, ratio_goal,
                ratio <= ratio_goal ? "met" : "NOT met");
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (!baselines_agree()) return 1;
  for (const pair& p : pairs) {
    for (auto [name, run] : {std::pair{textio_name(p), p.textio}, std::pair{baseline_name(p), p.baseline}}) {
      benchmark::RegisterBenchmark(name.c_str(), run)
          ->Repetitions(repetitions)
          ->MinTime(seconds_per_repetition)
          ->ReportAggregatesOnly(true);
    }
  }
  // Repetitions of the pairs take turns, so a noisy stretch of the machine hits both sides.
  std::vector<char*> args(argv, argv + argc);
  const auto show = std::find_if(args.begin(), args.end(), [](const char* a) { return std::string_view(a) == "--show-runs"; });
  const bool show_runs = show != args.end();
  if (show_runs) args.erase(show);
  char interleave[] = "--benchmark_enable_random_interleaving=true";
  args.insert(args.begin() + 1, interleave);
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 2;
  median_reporter reporter(show_runs);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  print_ratios(reporter.medians());
  return 0;
}
