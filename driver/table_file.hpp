// Loading of one sequence table file.
//
// The file holds the value count n alone on its first line, the n values from the next
// line on, then rows of row_width value positions, as many as the file holds.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "driver/tables.hpp"

namespace driver::tables {

// Reads the file into values and rows, writing the echo line (echo_label, then the n
// values) to standard output once the values are in. Returns the number of complete
// rows; a partial last row is not counted. Refuses, and stops the process, a file that
// cannot be opened or read, a count above max_table_values, more than max_table_rows
// rows, and a row entry that is not a position from 1 to max_table_values.
std::int32_t load_table_file(const std::string& path, std::string_view echo_label,
                             value_list& values, index_table& rows);

// What a quiet reading of a table file found: its complete rows, or the cause the load
// would stop on (then rows is 0).
struct table_rows {
  std::int32_t rows = 0;
  std::string refusal;
};

// Reads the file as load_table_file does, but writes nothing and never stops: for a
// check of a run's settings against the tables before the run starts.
table_rows count_table_rows(const std::string& path);

}  // namespace driver::tables
