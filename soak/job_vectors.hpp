// The jobs of one soak generation and what their answers must be.
//
// Candidate c of generation g gets the reals b, b + 1/4, ..., b + 19/4 with
// b = generation_weight * g + c. Quarter steps are exact in binary, so every partial sum
// is exact whatever order the worker adds in, and the expected answer has a closed form
// that owes nothing to the worker's code: sum = 20 b + 47.5, first real = b. The base b
// differs for every candidate of every generation, so an answer filed under the wrong
// candidate, or left over from an earlier generation, never passes.
#pragma once

#include <optional>
#include <span>
#include <string>

namespace soak {

inline constexpr double generation_weight = 1000.0;  // above any candidate number
inline constexpr double real_step = 0.25;

// Candidate c's vector (1-based c) in jobs[(c - 1) * reals_per_job ...].
void fill_generation(int generation, int candidates, std::span<double> jobs);

struct answer {
  double sum;
  double first_real;
};

answer expected_answer(int generation, int candidate);

// Checks every candidate's answer, found at results[(c - 1) * results_per_job ...], and
// the count the result messages carried. Returns the line naming the first fault, or
// nothing when every answer is right.
std::optional<std::string> check_generation(int generation, int candidates, std::span<const double> results,
                                            int result_count);

}  // namespace soak
