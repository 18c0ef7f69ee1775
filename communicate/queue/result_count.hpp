// Every result of one queue call must carry the same count: the queue lays the results
// out by it (job k's M reals from place (k-1)*M + 1), so results of different counts
// would overlap or leave gaps, and whatever reads the results would take one
// candidate's values for another's.
#pragma once

#include <cstdint>

namespace communicate {

// The first result of the latest queue call; count -1 before any.
struct first_result {
  std::int32_t count = -1;
  std::int32_t worker = -1;  // the index the result named
  std::int32_t job = 0;      // 1-based
};

// Forgets the previous call's first result.
void start_result_count();

// Takes the count of a result just read: the first one of a call sets it; any later one
// that differs ends the process after one line on standard output naming both counts,
// the worker and the job: "ERROR x_cque_c: result count=1 from worker 3 for job 4
// differs from the count=2 of the call's first result".
void check_result_count(std::int32_t count, std::int32_t worker, std::int32_t job);

const first_result& first_result_of_call();

}  // namespace communicate
