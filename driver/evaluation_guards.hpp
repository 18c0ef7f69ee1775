// What subfort makes sure of around the evaluation of a generation, so that a generation
// is never evaluated for nothing and never reported wrong.
#pragma once

#include <cstdint>

namespace driver {

// Before a generation is evaluated: a report file that could not be created or written
// where it will be ends the run before any worker is spawned, so that no evaluation is
// done for a file that cannot hold it. The file is not created: a run that stops sooner
// leaves none, as before. (An output that fails later costs nothing else: the run goes
// on and its end has a non-zero status.)
void refuse_unwritable_report_file();

// After the evaluation, before the report: the report takes results_per_candidate
// results per candidate, so a generation whose results carry another count ends the
// run, with one line on standard output naming the count, the worker and the candidate
// of the generation's first result (or, for a result taken from a resumed run's journal,
// the candidate and that the journal does not know its worker); none of the generation's
// lines is written, and the journal does not mark it complete.
void refuse_unreportable_results(std::int32_t ipopsize, std::int32_t nout);

}  // namespace driver
