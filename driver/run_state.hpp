// What a generation changes, in one place: the pool, the loaded tables, the vectors of the
// generation and the report with its best so far. The modules keep their concerns (the
// tables load, the vectors are built and tested, subq evaluates, the report writes); the
// state they work on lives here, for the whole process, in one instance of static storage,
// since the stores are far too large for a stack.
//
// Set as a whole, the run goes on from where the state says: a run in a fresh process
// starts from fresh_run_state(), and a caller that has kept a state (a test, a second run
// in the same process) restores it at once instead of part by part.
//
// A resumed run does not restore a saved state: its journal holds results, not state, and
// every earlier generation's report lines must be written again. It passes each journaled
// generation through the same steps as the first run did (vectors, plan, report), which
// bring the state back generation by generation; the pool part's igen says which
// generation of the journal a call plans, and the pool is spawned only when a generation
// has candidates the journal lacks.
#pragma once

#include <cstdint>
#include <vector>

#include "communicate/state.hpp"
#include "driver/routine_settings.hpp"
#include "driver/tables.hpp"

namespace driver {

// The worker pool: exec, nproc, strt and shft, and how far its service has come.
struct pool_state {
  pool_settings settings;
  std::int32_t once = 0;   // 1 once the pool is spawned and knows its task list
  std::int32_t igen = 0;   // generations evaluated so far
  bool stop_sent = false;  // the pool has had its stop notice
  // The generation the queue runs and the candidate each of its jobs carries (job j at
  // [j - 1]): all candidates, or only those a journal lacks. 0: no generation queued yet.
  std::int32_t generation_queued = 0;
  std::vector<std::int32_t> candidate_of_job;
};

// The best candidate seen since the run started.
struct best_so_far {
  double fitmax = -1.0;  // best fitness; -1.0 until a candidate beats it
  double te_fit = 0.0;   // its temperature index
  double na_fit = 0.0;   // its density index
  double fig = 0.0;      // its figure number
  // Some candidate has been taken as the best: until one beats the starting -1.0 the best
  // lines show that starting value and indices of 0, no candidate at all.
  bool named = false;
};

struct report_state {
  std::int32_t igen = 0;  // generations reported so far; the first one shows as 0
  best_so_far best;
  communicate::real_buffer fitness{};  // candidate k's fitness of the latest generation at [k - 1]
};

// The two sequence tables and the files they come from.
struct table_state {
  table_files files;  // relative to the working directory unless absolute
  std::int32_t ionce = 0;      // 1 once both tables have been loaded and echoed
  tables::value_list densarray{};  // density values
  tables::index_table a2{};        // density rows: positions in densarray
  std::int32_t ndens = 0;          // rows loaded into a2
  tables::value_list temparray{};  // temperature values
  tables::index_table b2{};        // temperature rows: positions in temparray
  std::int32_t ntemp = 0;          // rows loaded into b2
};

// The generation's candidate indices and the parameter vectors built from them.
struct vector_state {
  communicate::real_buffer tempindexs{};  // candidate i's temperature row at [i - 1]
  communicate::real_buffer densindexs{};  // candidate i's density row at [i - 1]
  communicate::real_buffer plistin{};     // never cleared: places past the generation keep
                                          // what an earlier generation put there
};

struct run_state {
  pool_state pool;
  table_state tables;
  vector_state vectors;
  report_state report;
};

// The run's state, alive as long as the process.
run_state& state_of_run();

// A run that has done nothing yet: every count 0, the best -1.0, the default settings.
const run_state& fresh_run_state();

// Sets the whole state to `saved`. A pool part that says the pool was spawned is only
// true in the process that spawned it.
void restore_run_state(const run_state& saved);

// The run starts over: restore_run_state(fresh_run_state()).
void reset_run_state();

}  // namespace driver
