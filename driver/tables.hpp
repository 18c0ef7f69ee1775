// The two sequence tables, loaded once per process, from "seq_d.in" and "seq_t.in"
// unless set_table_files names other files.
//
// A sequence table is a value list plus an index table whose rows each hold row_width
// positions in that list; a candidate's index names one row, and the row's positions
// pick its values in row order.
#pragma once

#include <array>
#include <cstdint>

#include "driver/limits.hpp"
#include "driver/run_settings.hpp"

namespace driver::tables {

using value_list = std::array<double, max_table_values>;  // position p at [p - 1]
using index_row = std::array<std::int32_t, row_width>;    // column c at [c - 1]
using index_table = std::array<index_row, max_table_rows>;  // row r at [r - 1]

extern std::int32_t ionce;      // 1 once both tables have been loaded and echoed
extern value_list densarray;    // density values
extern index_table a2;          // density rows: positions in densarray
extern std::int32_t ndens;      // rows loaded into a2
extern value_list temparray;    // temperature values
extern index_table b2;          // temperature rows: positions in temparray
extern std::int32_t ntemp;      // rows loaded into b2

// The files the first load reads; set before it.
void set_table_files(const table_files& files);

// Loads, echoes and closes the density table, then the temperature table.
// A file that cannot be opened or read, or that does not fit the stores, ends the
// process with one line naming the file and the cause, and a non-zero status.
void load_sequence_tables();

}  // namespace driver::tables
