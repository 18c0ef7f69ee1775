#include "farm/population_tables.hpp"

#include <sys/stat.h>

#include <cstdint>
#include <optional>

#include "driver/table_file.hpp"

namespace farm {

namespace {

// Rows the table has, or nothing when the check leaves the table to the run's load.
struct table_count {
  std::optional<std::int32_t> rows;
  std::string refusal;  // --check: the load's cause
};

bool regular_file(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

// A FIFO or a device is read once, by the run itself.
table_count rows_of(const std::string& path, table_check check) {
  if (check == table_check::before_run && !regular_file(path)) return {};
  const driver::tables::table_rows read = driver::tables::count_table_rows(path);
  if (read.refusal.empty()) return {read.rows, {}};
  if (check == table_check::everything) return {std::nullopt, "master: " + read.refusal};
  return {};
}

std::string counted(std::int32_t n, const char* one, const char* more) {
  return std::to_string(n) + " " + (n == 1 ? one : more);
}

std::string generations_shortfall(const run_settings& s, std::int32_t rows) {
  return "master: " + counted(s.generations, "generation needs ", "generations need ") +
         counted(s.generations, "row", "rows") + " in the temperature table " + s.tables.temperature +
         ", which has " + std::to_string(rows) + " (generation g takes temperature row g)";
}

std::string population_shortfall(const run_settings& s, std::int32_t rows) {
  return "master: a population of " + std::to_string(s.population) + " needs " + counted(s.population, "row", "rows") +
         " in the density table " + s.tables.density + ", which has " + std::to_string(rows) +
         " (candidate j takes density row j)";
}

}  // namespace

std::string population_table_refusal(const run_settings& s, table_check check) {
  const bool drivers_own_run = s.generations == default_generations && s.population == default_population;
  // Without candidates nothing is looked up in either table.
  if (s.population == 0 || (check == table_check::before_run && drivers_own_run)) return {};

  // The load reads the density table first, so its fault is the one named first.
  const table_count density = rows_of(s.tables.density, check);
  if (!density.refusal.empty()) return density.refusal;
  const table_count temperature = rows_of(s.tables.temperature, check);
  if (!temperature.refusal.empty()) return temperature.refusal;
  // The run validates every temperature index before any density index.
  if (temperature.rows && *temperature.rows < s.generations) return generations_shortfall(s, *temperature.rows);
  if (density.rows && *density.rows < s.population) return population_shortfall(s, *density.rows);
  return {};
}

}  // namespace farm
