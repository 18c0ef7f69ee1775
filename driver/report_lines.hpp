// The lines of the generation report, one function per layout.
#pragma once

#include <cstdint>
#include <string_view>

namespace driver::report {

// One candidate as its report lines show it.
struct candidate_line {
  std::int32_t number;
  double temperature_index;
  double density_index;
  double figure;
  double fitness;
};

// An empty line, the column header, the dash line and "gen=" with the generation.
void write_header(int unit, std::int32_t generation);

// Report file: the indices as integers (truncated toward zero).
void write_candidate_to_report_file(const candidate_line& c);
// Standard output: the indices as reals with two decimals.
void write_candidate_to_standard_output(const candidate_line& c);

// label ("BEST FIT SO FAR:" or "MAXFITNESS:") and the best candidate.
void write_best(int unit, std::string_view label, double temperature_index, double density_index,
                double figure, double fitness);

// The empty line and the dash line that open the closing block.
void write_closing_rule(int unit);

}  // namespace driver::report
