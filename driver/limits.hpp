// Fixed sizes of the evaluation driver, set when the program is built.
#pragma once

namespace driver {

inline constexpr int max_table_values = 200;  // values in a sequence table's value list
inline constexpr int max_table_rows = 200;    // rows in a sequence table's index table
inline constexpr int row_width = 10;          // value positions in one row of an index table
inline constexpr int vector_width = 20;       // reals per parameter vector: 10 pairs (T, N)
inline constexpr int max_population = 200;    // candidates in one generation
inline constexpr int results_per_candidate = 2;  // the report's fitness and figure number

}  // namespace driver
