// The run's journal (--journal FILE): what the results depend on, then every result as it
// is filed and every generation as it completes. With --resume, the journal of an earlier
// run of the same settings and tables is read back first: its complete generations are
// reported again without evaluating anything, and of the first incomplete one only the
// candidates it lacks go to the pool.
#pragma once

#include <cstdint>
#include <string>

#include "communicate/state.hpp"
#include "farm/generation_plan.hpp"
#include "farm/run_settings.hpp"

namespace farm {

// Before the tables load and the pool starts. Without a journal file in the settings,
// nothing. Refuses, with one line on standard error and status 2 and before anything is
// spawned: a journal from other settings or tables (naming what differs), a file that is
// no journal, and an existing journal without --resume. A torn last record is dropped
// with one line on standard error; a resumed run notes its resumption on the log.
void start_journal(const run_settings& settings);

// The journal on disk, unlocked and closed, and no journal from now on: the end of a run
// that the process outlives. Without a journal, nothing.
void close_journal();

// The plan of the generation (1-based): every candidate without a journal; with one,
// only those the journal lacks. A journaled result computed from another vector than
// this run's is refused with one line on standard error and status 2, unless results are
// reused: the journal is then another run's, which this one continues, and its results
// are found by their inputs. Then what the run remembers (run_memory.hpp) takes out the
// candidates evaluated before and orders the jobs.
generation_plan plan_generation(std::int32_t generation, std::int32_t ipopsize, std::int32_t nin,
                                const communicate::real_buffer& plistin);

// After the generation's results are all in, in candidate order in plistout (`count` reals
// each), and the report has taken them: the results reused without a job, the generation's
// record, and the journal to disk. A generation the report refuses gets none.
void generation_evaluated(std::int32_t count, const communicate::real_buffer& plistout);

// The result of the generation under way that the report cannot take, it taking
// `per_candidate` reals a candidate, when the generation's count is `count`: "result
// count=3 from worker 3 for candidate 4" for a result the queue filed, "result count=3
// from the journal for candidate 4, whose worker the journal does not know" for one the
// journal holds; empty when every result fits.
std::string unreportable_result(std::int32_t count, std::int32_t per_candidate);

}  // namespace farm
