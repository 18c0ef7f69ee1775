// How long an evaluation takes, learned from earlier evaluations of the same input: the
// mean time from a job's send to its result, by the 64-bit digest of the input vector (the
// journal's input digest). Feeds the longest-first order of a generation's jobs.
#pragma once

#include <cstdint>
#include <optional>
#include <unordered_map>

#include "farm/generation_plan.hpp"

namespace farm {

// Inputs whose times are kept: as many distinct candidates as two tables of 200 rows make.
inline constexpr std::size_t max_timed_inputs = 40000;

class learned_times {
 public:
  // An evaluation of the input with this digest took `us` microseconds. Beyond
  // max_timed_inputs inputs, only those known already learn more.
  void note(std::uint64_t digest, std::int64_t us);
  std::optional<std::int64_t> expected_us(std::uint64_t digest) const;
  void clear() { times_.clear(); }

 private:
  struct mean {
    double us = 0;
    std::int64_t evaluations = 0;
  };
  std::unordered_map<std::uint64_t, mean> times_;
};

// Orders the plan's jobs (with their digests) longest first: inputs of no known time
// first, in candidate order, since they may be long; then the known ones by decreasing
// expected time, ties in candidate order.
void order_longest_first(generation_plan& plan, const learned_times& times);

}  // namespace farm
