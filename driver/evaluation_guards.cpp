#include "driver/evaluation_guards.hpp"

#include <string>

#include "communicate/queue/result_count.hpp"
#include "driver/limits.hpp"
#include "driver/report.hpp"
#include "textio/fault_stop.hpp"
#include "textio/textio.hpp"

namespace driver {

void refuse_unwritable_report_file() { textio::refuse_unwritable_default_file(report::report_unit); }

void refuse_unreportable_results(std::int32_t ipopsize, std::int32_t nout) {
  if (ipopsize <= 0 || nout == results_per_candidate) return;
  const communicate::first_result& first = communicate::first_result_of_call();
  textio::stop_on_fault_text(textio::stdout_unit,
                             "ERROR subfort: result count=" + std::to_string(nout) + " from worker " +
                                 std::to_string(first.worker) + " for candidate " + std::to_string(first.job) +
                                 "; the report takes " + std::to_string(results_per_candidate) +
                                 " per candidate");
}

}  // namespace driver
