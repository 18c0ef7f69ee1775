/*
 * Ends the run in two places around a generation's evaluation. Before any worker is spawned, it
 * stops when the report file cannot be written. Before the report, it stops when the results carry
 * a count other than results_per_candidate.
 */
#include "driver/evaluation_guards.hpp"

#include <string>

#include "driver/limits.hpp"
#include "driver/report.hpp"
#include "farm/run_journal.hpp"
#include "textio/fault_stop.hpp"
#include "textio/textio.hpp"

namespace driver {

void refuse_unwritable_report_file() { textio::refuse_unwritable_default_file(report::report_unit); }

void refuse_unreportable_results(std::int32_t ipopsize, std::int32_t nout) {
  // An empty generation has no results whose count could be wrong.
  if (ipopsize <= 0) return;
  const std::string unreportable = farm::unreportable_result(nout, results_per_candidate);
  if (unreportable.empty()) return;
  textio::stop_on_fault_text(textio::stdout_unit, "ERROR subfort: " + unreportable + "; the report takes " +
                                                      std::to_string(results_per_candidate) + " per candidate");
}

}  // namespace driver
