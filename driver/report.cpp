#include "driver/report.hpp"

#include <cstddef>

#include "communicate/hostutil/fbuff.hpp"
#include "driver/generation.hpp"
#include "driver/report_lines.hpp"
#include "driver/run_state.hpp"
#include "textio/textio.hpp"

namespace driver::report {

namespace {

constexpr std::string_view best_so_far_label = "BEST FIT SO FAR:";
constexpr std::string_view closing_label = "MAXFITNESS:";

// Takes candidate k's results and makes it the best when its fitness is strictly
// greater; a fitness that is not a number replaces the best too, and so does any
// candidate after a best that is not a number, since no comparison with it holds.
candidate_line take_candidate(report_state& r, std::int32_t k, const communicate::real_buffer& listin,
                              const communicate::real_buffer& plistout) {
  auto first = 2 * static_cast<std::size_t>(k - 1);
  r.fitness[static_cast<std::size_t>(k - 1)] = plistout[first];
  candidate_line c{k, listin[first], listin[first + 1], plistout[first + 1], plistout[first]};
  best_so_far& best = r.best;
  if (!(best.fitmax >= c.fitness)) {
    best = {.fitmax = c.fitness, .te_fit = c.temperature_index, .na_fit = c.density_index, .fig = c.figure, .named = true};
  }
  return c;
}

void write_best_line(int unit, std::string_view label, const best_so_far& best) {
  write_best(unit, label, best.te_fit, best.na_fit, best.fig, best.fitmax);
}

void write_closing_block(int unit, const best_so_far& best) {
  write_closing_rule(unit);
  write_best_line(unit, closing_label, best);
}

// A worker whose fitness runs the other way (smaller is better, or only negative values)
// leaves the best lines naming nobody; the report stays as it is, the user is told.
void note_when_no_best_was_named(const best_so_far& best) {
  if (best.named) return;
  textio::write_formatted(textio::stderr_unit,
                          {textio::edit::text("master: no candidate's fitness was above the report's starting best "
                                              "of -1.0, so the best lines name no candidate (a larger fitness is "
                                              "better)")});
}

}  // namespace

void write_generation(std::int32_t maxgen, std::int32_t ipopsize,
                      const communicate::real_buffer& listin,
                      const communicate::real_buffer& plistout) {
  report_state& r = state_of_run().report;
  write_header(report_unit, r.igen);
  write_header(textio::stdout_unit, r.igen);
  for (std::int32_t k = 1; k <= ipopsize; ++k) {
    candidate_line c = take_candidate(r, k, listin, plistout);
    write_candidate_to_report_file(c);
    write_candidate_to_standard_output(c);
    communicate::fbuff();
  }
  write_best_line(textio::stdout_unit, best_so_far_label, r.best);
  write_best_line(report_unit, best_so_far_label, r.best);
  if (is_last_generation(r.igen, maxgen)) {
    write_closing_block(report_unit, r.best);
    textio::close_unit(report_unit);
    write_closing_block(textio::stdout_unit, r.best);
    note_when_no_best_was_named(r.best);
  }
  ++r.igen;
}

}  // namespace driver::report
