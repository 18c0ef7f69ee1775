// The work queue written with nothing but libpvm3 calls: the baseline the project's
// queue is measured against. Same initial distribution, refill and drain, the same data
// and result messages on the same tag, the same job table searched the same way; none
// of the project's lookups, checks or module buffers.
#pragma once

#include <span>

namespace bench {

// Runs jobs 1..population on the tasks `tids`: job k sends `per_job` reals of `input`
// from element (k-1)*per_job; its result lands in `results` from element (k-1)*M, M
// being the count of its result message (left in `result_count`).
void raw_queue(int tag, std::span<const int> tids, int population, int per_job, const double* input,
               double* results, int& result_count);

}  // namespace bench
