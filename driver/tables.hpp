// The two sequence tables, loaded once per run, from "seq_d.in" and "seq_t.in"
// unless set_table_files names other files.
//
// A sequence table is a value list plus an index table whose rows each hold row_width
// positions in that list; a candidate's index names one row, and the row's positions
// pick its values in row order.
#pragma once

#include <array>
#include <cstdint>

#include "driver/limits.hpp"
#include "driver/routine_settings.hpp"

namespace driver::tables {

using value_list = std::array<double, max_table_values>;  // position p at [p - 1]
using index_row = std::array<std::int32_t, row_width>;    // column c at [c - 1]
using index_table = std::array<index_row, max_table_rows>;  // row r at [r - 1]

// The files the first load reads; set before it.
void set_table_files(const table_files& files);

// Loads, echoes and closes the density table, then the temperature table, into the
// run's state (run_state.hpp). A file that cannot be opened or read, or that does not fit the stores, ends the
// process with one line naming the file and the cause, and a non-zero status.
void load_sequence_tables();

}  // namespace driver::tables
