#include "driver/subfort.hpp"

#include "driver/evaluation_guards.hpp"
#include "driver/limits.hpp"
#include "driver/population.hpp"
#include "driver/report.hpp"
#include "driver/run_state.hpp"
#include "driver/subq.hpp"
#include "driver/tables.hpp"
#include "driver/vectors.hpp"
#include "farm/run_journal.hpp"

namespace driver {

void subfort(std::int32_t maxgen, std::int32_t ipopsize, const communicate::real_buffer& listin,
             communicate::real_buffer& plistout) {
  // Tested on every call, not only the first: every store below is sized for it.
  refuse_oversized_population(ipopsize);
  run_state& run = state_of_run();
  if (run.tables.ionce == 0) {
    tables::load_sequence_tables();
    run.tables.ionce = 1;
  }
  vectors::validate_indices(ipopsize, listin);
  vectors::assemble_vectors(ipopsize);
  refuse_unwritable_report_file();
  std::int32_t nout = 0;
  subq(maxgen, ipopsize, vector_width, nout, run.vectors.plistin, plistout);
  refuse_unreportable_results(ipopsize, nout);
  farm::generation_evaluated(nout, plistout);  // a refused generation is not journaled as complete
  report::write_generation(maxgen, ipopsize, listin, plistout);
}

}  // namespace driver
