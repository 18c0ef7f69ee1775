#include "farm/generation_plan.hpp"

#include <algorithm>
#include <cstddef>
#include <span>

#include "communicate/limits.hpp"

namespace farm {

namespace {

constexpr std::int32_t usual_result_count = 2;  // fitness and figure number

std::span<const double> vector_of(std::int32_t candidate, std::int32_t nin, const communicate::real_buffer& plistin) {
  return std::span<const double>(plistin).subspan(static_cast<std::size_t>(candidate - 1) * static_cast<std::size_t>(nin),
                                                  static_cast<std::size_t>(nin));
}

const std::optional<journal::filed_result>& journaled_result(const journal::journaled_generation& g, std::int32_t k) {
  static const std::optional<journal::filed_result> none;
  const auto at = static_cast<std::size_t>(k - 1);
  return at < g.results.size() ? g.results[at] : none;
}

// Whether `count` reals a candidate lie inside the store of results at candidate k's place.
// A job's result fits the queue's store at the job's place, which comes before its
// candidate's when others of the generation are journaled or reused; one that does not fit
// its candidate's place has more reals than the report takes, whose refusal follows, and
// is not written past the store meanwhile.
bool fits_at(std::int32_t k, std::size_t count) {
  return static_cast<std::size_t>(k) * count <= static_cast<std::size_t>(communicate::max_reals);
}

// Job k is candidate k: the queue's buffers are the routine's, as they have always been.
bool evaluates_every_candidate_in_order(const generation_plan& plan) {
  return plan.jobs() == plan.candidates && std::is_sorted(plan.to_evaluate.begin(), plan.to_evaluate.end());
}

}  // namespace

generation_plan evaluate_all(std::int32_t generation, std::int32_t ipopsize) {
  generation_plan plan{generation, ipopsize, {}, {}, nullptr, journal::new_journal_layout, {}};
  for (std::int32_t k = 1; k <= ipopsize; ++k) plan.to_evaluate.push_back(k);
  return plan;
}

generation_plan evaluate_missing(std::int32_t generation, std::int32_t ipopsize, std::int32_t nin,
                                 const communicate::real_buffer& plistin,
                                 const journal::journaled_generation* journaled, journal::layout l) {
  generation_plan plan{generation, ipopsize, {}, {}, journaled, l, {}};
  for (std::int32_t k = 1; k <= ipopsize; ++k) {
    if (journaled != nullptr && journaled_result(*journaled, k)) continue;
    plan.to_evaluate.push_back(k);
    plan.input_digests.push_back(journal::input_digest(l, vector_of(k, nin, plistin)));
  }
  return plan;
}

std::int32_t first_other_input(const generation_plan& plan, std::int32_t nin, const communicate::real_buffer& plistin) {
  if (plan.journaled == nullptr) return 0;
  for (std::int32_t k = 1; k <= plan.candidates; ++k) {
    const auto& filed = journaled_result(*plan.journaled, k);
    if (filed && filed->input_digest != journal::input_digest(plan.layout, vector_of(k, nin, plistin))) return k;
  }
  return 0;
}

void digest_inputs(generation_plan& plan, std::int32_t nin, const communicate::real_buffer& plistin) {
  for (std::size_t j = plan.input_digests.size(); j < plan.to_evaluate.size(); ++j) {
    plan.input_digests.push_back(journal::input_digest(plan.layout, vector_of(plan.to_evaluate[j], nin, plistin)));
  }
}

void pack_jobs(const generation_plan& plan, std::int32_t nin, const communicate::real_buffer& plistin,
               communicate::real_buffer& jobs_in) {
  if (evaluates_every_candidate_in_order(plan)) {
    jobs_in = plistin;
    return;
  }
  for (std::int32_t j = 1; j <= plan.jobs(); ++j) {
    const std::span<const double> from = vector_of(plan.to_evaluate[static_cast<std::size_t>(j - 1)], nin, plistin);
    std::copy(from.begin(), from.end(), jobs_in.begin() + static_cast<std::ptrdiff_t>(j - 1) * nin);
  }
}

std::int32_t put_back_results(const generation_plan& plan, std::int32_t count,
                              const communicate::real_buffer& jobs_out, communicate::real_buffer& plistout) {
  plistout = jobs_out;
  if (evaluates_every_candidate_in_order(plan)) return count;
  const auto width = static_cast<std::size_t>(count);
  for (std::int32_t j = 1; j <= plan.jobs(); ++j) {
    const auto from = jobs_out.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(j - 1) * width);
    const std::int32_t candidate = plan.to_evaluate[static_cast<std::size_t>(j - 1)];
    if (!fits_at(candidate, width)) continue;
    const auto k = static_cast<std::size_t>(candidate);
    std::copy(from, from + static_cast<std::ptrdiff_t>(width), plistout.begin() + static_cast<std::ptrdiff_t>((k - 1) * width));
  }
  std::int32_t known_count = plan.jobs() > 0 ? count : usual_result_count;
  const auto put = [&](std::int32_t k, const std::vector<double>& values) {
    const std::size_t n = values.size();
    if (plan.jobs() == 0) known_count = static_cast<std::int32_t>(n);
    if (!fits_at(k, n)) return;
    std::copy(values.begin(), values.end(), plistout.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(k - 1) * n));
  };
  for (const reused_result& r : plan.reused) {
    if (r.same_candidate == 0) {
      put(r.candidate, r.values);
      continue;
    }
    // The result of the job of the candidate with the same input, now in plistout.
    if (!fits_at(r.candidate, width)) continue;
    const auto from = plistout.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(r.same_candidate - 1) * width);
    std::copy(from, from + static_cast<std::ptrdiff_t>(width),
              plistout.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(r.candidate - 1) * width));
  }
  if (plan.journaled == nullptr) return known_count;
  for (std::int32_t k = 1; k <= plan.candidates; ++k) {
    if (const auto& filed = journaled_result(*plan.journaled, k); filed) put(k, filed->values);
  }
  return known_count;
}

}  // namespace farm
