/*
 * Writes each layout of the generation report through textio: free-format lines for the header and
 * the closing rule, and formatted edit lists for the candidate and best lines. The report file
 * shows the indices as three-digit integers through truncated, while standard output shows them as
 * reals with two decimals. Both layouts share the same figure and fitness fields.
 */
#include "driver/report_lines.hpp"

#include <cmath>

#include "driver/report.hpp"
#include "textio/textio.hpp"

namespace driver::report {

namespace {

namespace edit = textio::edit;

constexpr std::string_view header_text = "TempIndx DensIndx Fig.Num. Fitness";
constexpr std::string_view dash_line = "-------------------------------------------";  // 43

// An index as its three-character integer field shows it. Indices reaching the report
// have passed validation; anything else becomes a value the field shows as asterisks
// rather than an undefined conversion.
std::int32_t truncated(double index) {
  constexpr double beyond_field = 1000.0;
  // NaN fails this comparison too, so it ends up here along with any magnitude of 1000 or more:
  // 1234.5 and -1000.0 both give 1000.
  if (!(std::fabs(index) < beyond_field)) return static_cast<std::int32_t>(beyond_field);
  // The cast truncates toward zero, so -2.7 gives -2.
  return static_cast<std::int32_t>(index);
}

}  // namespace

void write_header(int unit, std::int32_t generation) {
  // An empty record comes first, so each generation's block is set off from the one before by a
  // blank line.
  textio::write_free(unit, {});
  textio::write_free(unit, {header_text});
  textio::write_free(unit, {dash_line});
  textio::write_free(unit, {"gen=", generation});
}

void write_candidate_to_report_file(const candidate_line& c) {
  textio::write_formatted(report_unit, {edit::integer(3, c.number), edit::blanks(2),
                                        edit::integer(3, truncated(c.temperature_index)),
                                        edit::blanks(2), edit::integer(3, truncated(c.density_index)),
                                        edit::blanks(2), edit::fixed(12, 3, c.figure),
                                        edit::scientific(14, 7, c.fitness)});
}

void write_candidate_to_standard_output(const candidate_line& c) {
  textio::write_formatted(textio::stdout_unit,
                          {edit::integer(3, c.number), edit::blanks(2),
                           edit::fixed(7, 2, c.temperature_index), edit::blanks(2),
                           edit::fixed(7, 2, c.density_index), edit::blanks(2),
                           edit::fixed(12, 3, c.figure), edit::scientific(14, 7, c.fitness)});
}

void write_best(int unit, std::string_view label, double temperature_index, double density_index,
                double figure, double fitness) {
  // The label runs straight into the temperature field, with no blanks between them.
  textio::write_formatted(unit, {edit::text(label), edit::fixed(7, 2, temperature_index),
                                 edit::blanks(2), edit::fixed(7, 2, density_index), edit::blanks(2),
                                 edit::fixed(12, 3, figure), edit::blanks(2),
                                 edit::scientific(14, 7, fitness)});
}

void write_closing_rule(int unit) {
  textio::write_free(unit, {});
  textio::write_free(unit, {dash_line});
}

}  // namespace driver::report
