// How the queue's lines name a candidate: by its number in the generation and the two
// indices it was built from, so that a candidate that stops a run can be found again.
#pragma once

#include <cstdint>
#include <string>

namespace driver {

// "candidate 5 (temperature index 1, density index 5)"; a job past the population,
// which carries no candidate of this generation, is "job k".
std::string candidate_name(std::int32_t job);

// Has the queue name its jobs so for a generation of ipopsize candidates.
void name_candidates_in_queue_lines(std::int32_t ipopsize);

}  // namespace driver
