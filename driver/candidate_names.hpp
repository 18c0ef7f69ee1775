// How the queue's lines name a candidate: by its number in the generation and the two
// indices it was built from, so that a candidate that stops a run can be found again.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace driver {

// "candidate 5 (temperature index 1, density index 5)" for the candidate job k carries;
// a job past the generation's jobs, which carries no candidate, is "job k".
std::string candidate_name(std::int32_t job);

// Has the queue name its jobs so for a generation whose job j is candidate
// candidate_of_job[j - 1] (all of them, or those a journal lacks).
void name_candidates_in_queue_lines(std::span<const std::int32_t> candidate_of_job);

}  // namespace driver
