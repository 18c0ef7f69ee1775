/*
 * Keeps the first result of the current queue call in one file-local record, reset to count -1 by
 * start_result_count at the start of each call; check_result_count fills it from the first result
 * read and compares every later count against it.
 */
#include "communicate/queue/result_count.hpp"

#include <string>

#include "textio/fault_stop.hpp"
#include "textio/textio.hpp"

namespace communicate {

namespace {

first_result first;

}  // namespace

void start_result_count() { first = first_result{}; }

void check_result_count(std::int32_t count, std::int32_t worker, std::int32_t job) {
  // A count of -1 means no result has come in this call yet, so this one becomes the reference and
  // is not checked.
  if (first.count < 0) {
    first = {count, worker, job};
    return;
  }
  if (count == first.count) return;
  textio::stop_on_fault_text(textio::stdout_unit, "ERROR x_cque_c: result count=" + std::to_string(count) +
                                                      " from worker " + std::to_string(worker) + " for job " +
                                                      std::to_string(job) + " differs from the count=" +
                                                      std::to_string(first.count) + " of the call's first result");
}

const first_result& first_result_of_call() { return first; }

}  // namespace communicate
