/*
 * Maps the queue's job numbers and generation counts to the run's candidates and generations,
 * using the pool state that name_candidates_in_queue_lines fills for each generation. It also
 * builds the names the queue's lines print, and each such call registers candidate_name as the
 * namer.
 */
#include "farm/candidate_names.hpp"

#include <cstddef>
#include <string>

#include "communicate/queue/queue_settings.hpp"
#include "driver/run_state.hpp"

namespace farm {

using driver::pool_state;
using driver::state_of_run;
using driver::vector_state;

namespace {

const pool_state& pool() { return state_of_run().pool; }

// Jobs count from 1; an empty mapping holds no job, so every job then stands for itself.
bool carries_a_candidate(std::int32_t job) { return job >= 1 && job <= std::ssize(pool().candidate_of_job); }

std::string row_of(const communicate::real_buffer& indices, std::int32_t candidate) {
  // The index is a real, and the cast truncates it, so 2.7 prints as row 2.
  return std::to_string(static_cast<int>(indices[static_cast<std::size_t>(candidate - 1)]));
}

}  // namespace

std::int32_t candidate_of_job(std::int32_t job) {
  if (!carries_a_candidate(job)) return job;
  return pool().candidate_of_job[static_cast<std::size_t>(job - 1)];
}

std::int32_t run_generation(std::int32_t queue_generation) {
  const std::int32_t queued = pool().generation_queued;
  // Zero means no generation has been named yet, so the queue's own count stands.
  return queued > 0 ? queued : queue_generation;
}

std::string candidate_name(std::int32_t job) {
  if (!carries_a_candidate(job)) return "job " + std::to_string(job);
  const std::int32_t k = candidate_of_job(job);
  const vector_state& v = state_of_run().vectors;
  return "candidate " + std::to_string(k) + " (temperature index " + row_of(v.tempindexs, k) +
         ", density index " + row_of(v.densindexs, k) + ")";
}

void name_candidates_in_queue_lines(std::int32_t generation, std::span<const std::int32_t> candidate_of_job) {
  pool_state& p = state_of_run().pool;
  p.generation_queued = generation;
  // assign keeps the room of earlier generations: no storage per generation after the first.
  p.candidate_of_job.assign(candidate_of_job.begin(), candidate_of_job.end());
  communicate::set_job_namer(candidate_name);
}

}  // namespace farm
