// Whole runs of the real master, each a process of its own, with and without an option,
// taking turns: what the option costs a user's run from start to end, start-up, syncs and
// exit included, which the in-process pairs leave out. Run inside the benchmark's virtual
// machine, in a directory of their own with tables of 200 rows.
#pragma once

#include <string>
#include <vector>

#include "bench/timing.hpp"

namespace bench {

struct whole_run_figures {
  int pairs = 0;
  int generations = 0;
  double without_ms = 0;  // medians
  double with_ms = 0;
  spread with_over_without;  // per pair
};

// Runs `master --generations G --population 200 --workers 12` with and without `option`
// (its words; a journal option gets a fresh file each run), `pairs` times each, in turns.
whole_run_figures measure_whole_runs(const std::string& master, int pairs, int generations,
                                     const std::vector<std::string>& option);

// Writes seq_t.in and seq_d.in of `rows` rows into dir: values 1 to rows, row r the
// positions r to r + 9, wrapping.
void write_bench_tables(const std::string& dir, int rows);

}  // namespace bench
