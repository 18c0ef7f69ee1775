#include <cstddef>

#include "driver/run_state.hpp"
#include "driver/vectors.hpp"

namespace driver::vectors {

namespace {

// A validated index lies from 1.0 to its table's row count; its integer part (truncation
// toward zero) is the row.
const tables::index_row& row_of(const tables::index_table& table, double index) {
  return table[static_cast<std::size_t>(index) - 1];
}

// Row entries were checked at load to lie from 1 to max_table_values.
double value_at(const tables::value_list& values, std::int32_t position) {
  return values[static_cast<std::size_t>(position) - 1];
}

}  // namespace

void assemble_vectors(std::int32_t ipopsize) {
  const table_state& t = state_of_run().tables;
  vector_state& v = state_of_run().vectors;
  for (std::int32_t i = 1; i <= ipopsize; ++i) {
    auto candidate = static_cast<std::size_t>(i - 1);
    const tables::index_row& t_row = row_of(t.b2, v.tempindexs[candidate]);
    const tables::index_row& d_row = row_of(t.a2, v.densindexs[candidate]);
    std::size_t first = candidate * vector_width;
    for (std::size_t k = 0; k < t_row.size(); ++k) {
      v.plistin[first + 2 * k] = value_at(t.temparray, t_row[k]);
      v.plistin[first + 2 * k + 1] = value_at(t.densarray, d_row[k]);
    }
  }
}

}  // namespace driver::vectors
