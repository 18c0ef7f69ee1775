/*
 * Keeps one entry per distinct input vector, in the order first seen, and finds it by a linear
 * scan that compares the reals element by element. note_end creates an entry when none matches;
 * ended_by only reads.
 */
#include "communicate/queue/job_attempts.hpp"

#include <algorithm>

namespace communicate {

std::span<const ended_worker> job_attempts::note_end(std::span<const double> input, ended_worker worker) {
  auto found = std::find_if(candidates_.begin(), candidates_.end(),
                            [&](const candidate& c) { return std::ranges::equal(c.input, input); });
  if (found == candidates_.end()) {
    // The returned span points into the entry's vector, so it stays valid only until the next
    // note_end grows that vector or candidates_.
    candidates_.push_back({std::vector<double>(input.begin(), input.end()), {}});
    found = candidates_.end() - 1;
  }
  found->ended.push_back(worker);
  return found->ended;
}

std::span<const ended_worker> job_attempts::ended_by(std::span<const double> input) const {
  const auto found = std::find_if(candidates_.begin(), candidates_.end(),
                                  [&](const candidate& c) { return std::ranges::equal(c.input, input); });
  if (found == candidates_.end()) return {};
  return found->ended;
}

}  // namespace communicate
