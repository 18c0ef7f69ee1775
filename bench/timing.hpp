// Wall-clock intervals and the median of repeated measurements.
#pragma once

#include <algorithm>
#include <chrono>
#include <vector>

namespace bench {

using clock = std::chrono::steady_clock;

inline double seconds_since(clock::time_point start) {
  return std::chrono::duration<double>(clock::now() - start).count();
}

// The value below which the given fraction of the samples lie, interpolated between
// neighbours; 0 for no samples.
inline double quantile(std::vector<double> samples, double fraction) {
  if (samples.empty()) return 0.0;
  std::sort(samples.begin(), samples.end());
  const double place = fraction * static_cast<double>(samples.size() - 1);
  const auto below = static_cast<std::size_t>(place);
  const std::size_t above = std::min(below + 1, samples.size() - 1);
  return samples[below] + (place - static_cast<double>(below)) * (samples[above] - samples[below]);
}

inline double median(const std::vector<double>& samples) { return quantile(samples, 0.5); }

// The median and the middle half (first to third quartile) of a set of samples.
struct spread {
  double median = 0;
  double low = 0;
  double high = 0;
};

inline spread spread_of(const std::vector<double>& samples) {
  return {quantile(samples, 0.5), quantile(samples, 0.25), quantile(samples, 0.75)};
}

// a[i] / b[i] for each pair measured side by side: a slow stretch of the machine hits
// both members of a pair, so their ratio holds where the times themselves do not.
inline std::vector<double> paired_ratios(const std::vector<double>& a, const std::vector<double>& b) {
  std::vector<double> ratios;
  for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) ratios.push_back(a[i] / b[i]);
  return ratios;
}

// Variants measured side by side: every round runs each variant in turn (every other
// round in reverse order, so that no variant always follows the same one). A turn is one
// unmeasured generation, which pays for whatever the variant before left behind (the other
// pool's traffic, other caches), then `per_sample` measured ones, whose time per job is
// one sample in the variant's us_per_job. run(v, counted) runs one generation of v and
// returns its seconds.
template <typename Variant, typename Run>
void take_turns(std::vector<Variant>& variants, int rounds, int per_sample, int jobs_per_generation, Run run) {
  for (int round = 0; round < rounds; ++round) {
    for (std::size_t i = 0; i < variants.size(); ++i) {
      Variant& v = variants[round % 2 == 0 ? i : variants.size() - 1 - i];
      run(v, false);
      double seconds = 0;
      for (int g = 0; g < per_sample; ++g) seconds += run(v, true);
      v.us_per_job.push_back(seconds * 1e6 / (per_sample * jobs_per_generation));
    }
  }
}

}  // namespace bench
