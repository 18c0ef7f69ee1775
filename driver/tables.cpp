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
table_files files;  // relative to the working directory unless absolute
}  // namespace

void set_table_files(const table_files& chosen) { files = chosen; }

void load_sequence_tables() {
  ndens = load_table_file(files.density, "densarray=", densarray, a2);
  textio::write_free(textio::stdout_unit, {"ndens=", ndens});
  ntemp = load_table_file(files.temperature, "temparray=", temparray, b2);
  textio::write_free(textio::stdout_unit, {"ntemp=", ntemp});
}

}  // namespace driver::tables
