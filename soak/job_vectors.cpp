/*
 * Builds each candidate's job vector from a base unique to its generation and candidate. Returned
 * answers are checked against expected_answer's closed form, not recomputed from the jobs.
 * fill_generation and check_generation use the same 1-based candidate layout.
 */
#include "soak/job_vectors.hpp"

#include <cstddef>

#include "communicate/limits.hpp"
#include "soak/number_text.hpp"
#include "soak/soak_protocol.hpp"

namespace soak {

namespace {

// Candidate numbers up to max_jobs stay below the weight, so g * weight + c never equals a base
// from another generation.
static_assert(generation_weight > communicate::max_jobs, "every candidate of a generation needs its own base");

// For example, generation 3, candidate 5 gives base 3005, an expected sum of 20 * 3005 + 47.5 =
// 60147.5 and a first real of 3005.
double base_of(int generation, int candidate) { return generation_weight * generation + candidate; }

std::string mismatch(int generation, int candidate, const char* what, double expected, double got) {
  return "MISMATCH generation=" + std::to_string(generation) + " candidate=" + std::to_string(candidate) + " " +
         what + " expected=" + real_text(expected) + " got=" + real_text(got);
}

}  // namespace

void fill_generation(int generation, int candidates, std::span<double> jobs) {
  for (int c = 1; c <= candidates; ++c) {
    const auto job = jobs.subspan(static_cast<std::size_t>(c - 1) * reals_per_job, reals_per_job);
    for (std::size_t i = 0; i < job.size(); ++i) job[i] = base_of(generation, c) + real_step * static_cast<double>(i);
  }
}

answer expected_answer(int generation, int candidate) {
  const double base = base_of(generation, candidate);
  // The steps 0, 1/4, ..., 19/4 add up to 1/4 * (19 * 20 / 2) = 47.5.
  constexpr double steps = real_step * (reals_per_job - 1) * reals_per_job / 2;
  return {reals_per_job * base + steps, base};
}

std::optional<std::string> check_generation(int generation, int candidates, std::span<const double> results,
                                            int result_count) {
  // A wrong count is reported before any answer is read, since the per-candidate offsets assume
  // results_per_job values each.
  if (result_count != results_per_job) {
    return "MISMATCH generation=" + std::to_string(generation) + " result count expected=" +
           std::to_string(results_per_job) + " got=" + std::to_string(result_count);
  }
  for (int c = 1; c <= candidates; ++c) {
    const auto got = results.subspan(static_cast<std::size_t>(c - 1) * results_per_job, results_per_job);
    const answer want = expected_answer(generation, c);
    // Compared exactly: quarter steps keep every sum exact, so any difference is a fault.
    if (got[0] != want.sum) return mismatch(generation, c, "sum", want.sum, got[0]);
    if (got[1] != want.first_real) return mismatch(generation, c, "first_real", want.first_real, got[1]);
  }
  return std::nullopt;
}

}  // namespace soak
