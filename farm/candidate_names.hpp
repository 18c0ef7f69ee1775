// How the queue's lines name a candidate: by its number in the generation and the two
// indices it was built from, so that a candidate that stops a run can be found again.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace farm {

// "candidate 5 (temperature index 1, density index 5)" for the candidate job k carries;
// a job past the generation's jobs, which carries no candidate, is "job k".
std::string candidate_name(std::int32_t job);

// Has the queue name its jobs so for generation `generation` of the run, whose job j is
// candidate candidate_of_job[j - 1] (all of them, or those a journal lacks).
void name_candidates_in_queue_lines(std::int32_t generation, std::span<const std::int32_t> candidate_of_job);

// What the queue's events mean in the run. After a resume the queue sees only the
// candidates a journal lacks, numbered from 1, and counts only the generations it ran;
// the run's records and lines name the candidate and the generation of the run. Before
// any generation is named, job j is candidate j and the queue's count stands.
std::int32_t candidate_of_job(std::int32_t job);
std::int32_t run_generation(std::int32_t queue_generation);

}  // namespace farm
