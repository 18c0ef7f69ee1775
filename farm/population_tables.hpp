// The master's population asks the tables for rows: generation g takes temperature row g,
// and candidate j of every generation density row j. A run the tables cannot serve would
// otherwise stop only at the first generation beyond them, perhaps hours in; it is
// refused at its command line instead, before anything is written or started.
#pragma once

#include <string>

#include "farm/run_settings.hpp"

namespace farm {

enum class table_check {
  // A run: only settings other than the test driver's are checked (the driver's own run
  // stops at its first generation, before any worker starts, with the index's line), and
  // a table that is not a regular file or cannot be read is left to the run's own load,
  // which names the fault as it always has.
  before_run,
  // --check: every setting, and a table the load would refuse is a refusal too.
  everything,
};

// The refusal's one line (without its line end), or nothing when the tables serve the run.
// The tables are read quietly: nothing reaches standard output.
std::string population_table_refusal(const run_settings& settings, table_check check);

}  // namespace farm
