#include "driver/report.hpp"

#include <cstddef>

#include "communicate/hostutil/fbuff.hpp"
#include "driver/generation.hpp"
#include "driver/report_lines.hpp"
#include "textio/textio.hpp"

namespace driver::report {

std::int32_t igen = 0;
double fitmax = -1.0;
double te_fit = 0.0;
double na_fit = 0.0;
double fig = 0.0;
communicate::real_buffer fitness{};

namespace {

constexpr std::string_view best_so_far_label = "BEST FIT SO FAR:";
constexpr std::string_view closing_label = "MAXFITNESS:";

// Whether some candidate has been taken as the best: until one beats the starting best of
// -1.0, the best lines show that starting value and indices of 0, no candidate at all.
bool best_named = false;

// Takes candidate k's results and makes it the best when its fitness is strictly
// greater; a fitness that is not a number replaces the best too, and so does any
// candidate after a best that is not a number, since no comparison with it holds.
candidate_line take_candidate(std::int32_t k, const communicate::real_buffer& listin,
                              const communicate::real_buffer& plistout) {
  auto first = 2 * static_cast<std::size_t>(k - 1);
  fitness[static_cast<std::size_t>(k - 1)] = plistout[first];
  candidate_line c{k, listin[first], listin[first + 1], plistout[first + 1], plistout[first]};
  if (!(fitmax >= c.fitness)) {
    fitmax = c.fitness;
    te_fit = c.temperature_index;
    na_fit = c.density_index;
    fig = c.figure;
    best_named = true;
  }
  return c;
}

void write_closing_block(int unit) {
  write_closing_rule(unit);
  write_best(unit, closing_label, te_fit, na_fit, fig, fitmax);
}

// A worker whose fitness runs the other way (smaller is better, or only negative values)
// leaves the best lines naming nobody; the report stays as it is, the user is told.
void note_when_no_best_was_named() {
  if (best_named) return;
  textio::write_formatted(textio::stderr_unit,
                          {textio::edit::text("master: no candidate's fitness was above the report's starting best "
                                              "of -1.0, so the best lines name no candidate (a larger fitness is "
                                              "better)")});
}

}  // namespace

void write_generation(std::int32_t maxgen, std::int32_t ipopsize,
                      const communicate::real_buffer& listin,
                      const communicate::real_buffer& plistout) {
  write_header(report_unit, igen);
  write_header(textio::stdout_unit, igen);
  for (std::int32_t k = 1; k <= ipopsize; ++k) {
    candidate_line c = take_candidate(k, listin, plistout);
    write_candidate_to_report_file(c);
    write_candidate_to_standard_output(c);
    communicate::fbuff();
  }
  write_best(textio::stdout_unit, best_so_far_label, te_fit, na_fit, fig, fitmax);
  write_best(report_unit, best_so_far_label, te_fit, na_fit, fig, fitmax);
  if (is_last_generation(igen, maxgen)) {
    write_closing_block(report_unit);
    textio::close_unit(report_unit);
    write_closing_block(textio::stdout_unit);
    note_when_no_best_was_named();
  }
  ++igen;
}

}  // namespace driver::report
