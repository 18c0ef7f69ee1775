#include <cstddef>
#include <string_view>

#include "driver/run_state.hpp"
#include "driver/vectors.hpp"
#include "textio/fault_stop.hpp"
#include "textio/textio.hpp"

namespace driver::vectors {

namespace {

// What tells one table's pass apart from the other's.
struct index_pass {
  std::size_t offset_in_list;  // 0: temperature, at 2i - 1; 1: density, at 2i
  communicate::real_buffer& indexs;
  std::int32_t rows;
  std::string_view opening;      // "ERROR(STOP):tempindexs("
  std::string_view upper_bound;  // " > ntemp="
};

void run_pass(const index_pass& pass, std::int32_t ipopsize, const communicate::real_buffer& listin) {
  for (std::int32_t i = 1; i <= ipopsize; ++i) {
    auto candidate = static_cast<std::size_t>(i - 1);
    double index = listin[2 * candidate + pass.offset_in_list];
    pass.indexs[candidate] = index;
    // Written so that an index that is not a number fails the upper test.
    if (!(index <= static_cast<double>(pass.rows))) {
      textio::stop_on_fault(textio::stdout_unit, {pass.opening, i, ")=", index, pass.upper_bound, pass.rows});
    }
    if (index < 1.0) {
      textio::stop_on_fault(textio::stdout_unit, {pass.opening, i, ")=", index, " < 1"});
    }
  }
}

}  // namespace

void validate_indices(std::int32_t ipopsize, const communicate::real_buffer& listin) {
  run_state& run = state_of_run();
  vector_state& v = run.vectors;
  v.tempindexs.fill(0.0);
  v.densindexs.fill(0.0);
  run_pass({0, v.tempindexs, run.tables.ntemp, "ERROR(STOP):tempindexs(", " > ntemp="}, ipopsize, listin);
  run_pass({1, v.densindexs, run.tables.ndens, "ERROR(STOP):densindexs(", " > ndens="}, ipopsize, listin);
}

}  // namespace driver::vectors
