#include "driver/candidate_names.hpp"

#include <vector>

#include "communicate/queue_settings.hpp"
#include "driver/vectors.hpp"

namespace driver {

namespace {

std::vector<std::int32_t> candidates;  // of this generation's jobs, job j at [j - 1]
std::int32_t generation_named = 0;     // the run's generation of those jobs; 0 before any

std::string row_of(const communicate::real_buffer& indices, std::int32_t candidate) {
  return std::to_string(static_cast<int>(indices[static_cast<std::size_t>(candidate - 1)]));
}

}  // namespace

std::int32_t candidate_of_job(std::int32_t job) {
  if (job < 1 || job > std::ssize(candidates)) return job;
  return candidates[static_cast<std::size_t>(job - 1)];
}

std::int32_t run_generation(std::int32_t queue_generation) {
  return generation_named > 0 ? generation_named : queue_generation;
}

std::string candidate_name(std::int32_t job) {
  if (job < 1 || job > std::ssize(candidates)) return "job " + std::to_string(job);
  const std::int32_t k = candidates[static_cast<std::size_t>(job - 1)];
  return "candidate " + std::to_string(k) + " (temperature index " + row_of(vectors::tempindexs, k) +
         ", density index " + row_of(vectors::densindexs, k) + ")";
}

void name_candidates_in_queue_lines(std::int32_t generation, std::span<const std::int32_t> candidate_of_job) {
  generation_named = generation;
  // assign keeps the room of earlier generations: no storage per generation after the first.
  candidates.assign(candidate_of_job.begin(), candidate_of_job.end());
  communicate::set_job_namer(candidate_name);
}

}  // namespace driver
