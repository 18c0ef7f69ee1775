/*
 * Learns a mean time per input digest and uses it to reorder a generation's jobs. note folds each
 * new time into its digest's mean, expected_us returns that mean truncated to whole microseconds,
 * and order_longest_first sorts job positions by those expectations before permuting the plan.
 */
#include "farm/learned_times.hpp"

#include <algorithm>
#include <numeric>
#include <vector>

namespace farm {

void learned_times::note(std::uint64_t digest, std::int64_t us) {
  auto found = times_.find(digest);
  if (found == times_.end()) {
    if (times_.size() >= max_timed_inputs) return;
    found = times_.emplace(digest, mean{}).first;
  }
  mean& m = found->second;
  ++m.evaluations;
  // A running mean with no sum kept: a mean of 100 after one evaluation, then a time of 200, gives
  // 100 + (200 - 100) / 2 = 150.
  m.us += (static_cast<double>(us) - m.us) / static_cast<double>(m.evaluations);
}

std::optional<std::int64_t> learned_times::expected_us(std::uint64_t digest) const {
  const auto found = times_.find(digest);
  if (found == times_.end()) return std::nullopt;
  return static_cast<std::int64_t>(found->second.us);
}

void order_longest_first(generation_plan& plan, const learned_times& times) {
  const std::size_t jobs = plan.to_evaluate.size();
  std::vector<std::optional<std::int64_t>> expected(jobs);
  for (std::size_t j = 0; j < jobs; ++j) expected[j] = times.expected_us(plan.input_digests[j]);
  std::vector<std::size_t> order(jobs);
  std::iota(order.begin(), order.end(), std::size_t{0});
  // Jobs are in candidate order already, so a stable sort keeps it among equals.
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    // An unknown time sorts before a known one, and two unknowns compare equal, so the stable sort
    // keeps them in candidate order.
    if (!expected[a] || !expected[b]) return !expected[a] && expected[b];
    return *expected[a] > *expected[b];
  });
  std::vector<std::int32_t> candidates(jobs);
  std::vector<std::uint64_t> digests(jobs);
  // Both vectors follow the same permutation, so each candidate stays paired with its own digest.
  for (std::size_t j = 0; j < jobs; ++j) {
    candidates[j] = plan.to_evaluate[order[j]];
    digests[j] = plan.input_digests[order[j]];
  }
  plan.to_evaluate = std::move(candidates);
  plan.input_digests = std::move(digests);
}

}  // namespace farm
