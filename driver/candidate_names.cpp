#include "driver/candidate_names.hpp"

#include "communicate/queue_settings.hpp"
#include "driver/vectors.hpp"

namespace driver {

namespace {

std::int32_t population = 0;

std::string row_of(const communicate::real_buffer& indices, std::int32_t candidate) {
  return std::to_string(static_cast<int>(indices[static_cast<std::size_t>(candidate - 1)]));
}

}  // namespace

std::string candidate_name(std::int32_t job) {
  if (job < 1 || job > population) return "job " + std::to_string(job);
  return "candidate " + std::to_string(job) + " (temperature index " + row_of(vectors::tempindexs, job) +
         ", density index " + row_of(vectors::densindexs, job) + ")";
}

void name_candidates_in_queue_lines(std::int32_t ipopsize) {
  population = ipopsize;
  communicate::set_job_namer(candidate_name);
}

}  // namespace driver
