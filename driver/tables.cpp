#include "driver/tables.hpp"

#include "driver/table_file.hpp"
#include "textio/textio.hpp"

namespace driver::tables {

std::int32_t ionce = 0;
value_list densarray{};
index_table a2{};
std::int32_t ndens = 0;
value_list temparray{};
index_table b2{};
std::int32_t ntemp = 0;

namespace {
// Both relative to the working directory of the process.
constexpr const char* density_file = "seq_d.in";
constexpr const char* temperature_file = "seq_t.in";
}  // namespace

void load_sequence_tables() {
  ndens = load_table_file(density_file, "densarray=", densarray, a2);
  textio::write_free(textio::stdout_unit, {"ndens=", ndens});
  ntemp = load_table_file(temperature_file, "temparray=", temparray, b2);
  textio::write_free(textio::stdout_unit, {"ntemp=", ntemp});
}

}  // namespace driver::tables
