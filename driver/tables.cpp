/*
 * Stores the chosen table file names in the run's state and loads both tables from them, density
 * before temperature, writing each table's complete-row count after its load.
 */
#include "driver/tables.hpp"

#include "driver/run_state.hpp"
#include "driver/table_file.hpp"
#include "textio/textio.hpp"

namespace driver::tables {

void set_table_files(const table_files& chosen) { state_of_run().tables.files = chosen; }

void load_sequence_tables() {
  table_state& t = state_of_run().tables;
  // A file the load refuses stops the process here, so the temperature table is never read after a
  // refused density table.
  t.ndens = load_table_file(t.files.density, "densarray=", t.densarray, t.a2);
  textio::write_free(textio::stdout_unit, {"ndens=", t.ndens});
  t.ntemp = load_table_file(t.files.temperature, "temparray=", t.temparray, t.b2);
  textio::write_free(textio::stdout_unit, {"ntemp=", t.ntemp});
}

}  // namespace driver::tables
