/*
 * Prints the farm benchmarks' figures as one table of sections. Each row holds a label, the
 * project's figure, the baseline's figure, a ratio with its middle half and, where there is one, a
 * goal with its verdict. print_table calls the section printers in a fixed order, and each reads
 * only its own part of farm_results. A negative figure prints as an empty cell, which is how rows
 * with no baseline or no project figure are drawn. Goals are always tested against the median of a
 * ratio's spread or against a single figure, never against the ends of the spread.
 */
#include "bench/farm_table.hpp"

#include <unistd.h>

#include <cstdio>
#include <string>

#include "bench/farm_pool.hpp"

namespace bench {

namespace {

// The most a project time may exceed its counterpart: 5%. It is shared by the queue, records,
// journal, job-limit, scale and whole-run rows.
constexpr double queue_ratio_goal = 1.05;
// The daemon route over direct links must be at least twice as slow per job.
constexpr double route_speedup_goal = 2.0;
// The ideal makespan over the measured makespan must reach 95%.
constexpr double balance_goal_percent = 95.0;
// 8 MiB expressed in KiB, because the peak resident sizes are kept in KiB.
constexpr long master_rss_goal_kib = 8 * 1024;
// How much slower per job a larger pool may be than the smallest pool, as a ratio.
constexpr double scale_ratio_goal = 1.2;

const char* verdict(bool met) { return met ? "met" : "NOT met"; }

std::string cell(double value, const char* format) {
  // A negative value means there is no figure; the empty cell still fills its fixed width in row,
  // so the columns stay aligned.
  if (value < 0) return "";
  char text[32];
  // snprintf truncates a value too long for the 32 bytes rather than writing past the buffer.
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// A ratio with the middle half of its per-round values: "1.012 (0.990-1.031)".
std::string ratio_cell(const spread& s) {
  char text[48];
  // Three %.3f values, the middle half being low to high around the median; snprintf cuts off
  // anything beyond 48 bytes.
  std::snprintf(text, sizeof text, "%.3f (%.3f-%.3f)", s.median, s.low, s.high);
  return text;
}

// label, project figure, baseline figure, ratio, goal and verdict; a negative figure is
// left blank.
void row(const std::string& label, double project, double baseline, const std::string& ratio = "",
         const char* goal = "", const char* met = "") {
  // The widths match the header printed by columns: 48 for the label, 9 for each figure and 21 for
  // the ratio.
  std::printf("  %-48s %9s %9s  %-21s %-6s %s\n", label.c_str(), cell(project, "%.2f").c_str(),
              cell(baseline, "%.2f").c_str(), ratio.c_str(), goal, met);
}

void columns(const char* title) {
  // The first column is left blank so that the headings sit over the figures and not over the
  // labels.
  std::printf("\n%s\n  %-48s %9s %9s  %-21s %s\n", title, "", "project", "baseline", "ratio (middle half)", "goal");
}

void queue_rows(const farm_results& r) {
  const queue_figures& q = r.queues;
  // Index 0 is the daemon route and index 1 the direct links, which is the order used to read the
  // project, baseline and ratio arrays below.
  const char* route_name[2] = {"daemon route", "direct links"};
  columns("work queue against raw libpvm3 calls (medians of samples of 5 generations; ratios of samples run side by side):");
  for (int i = 0; i < 2; ++i) {
    const spread& ratio = q.project_over_baseline[i];
    row(std::string("time per job, ") + route_name[i] + " (us)", q.project[i].us_per_job, q.baseline[i].us_per_job,
        ratio_cell(ratio), "<= 1.05", verdict(ratio.median <= queue_ratio_goal));
  }
  // Both figure cells are blanked with -1; the row holds only the ratio of the daemon route over
  // direct links, which must be at least 2.
  row("daemon route / direct links, project (x)", -1, -1, ratio_cell(q.project_speedup), ">= 2",
      verdict(q.project_speedup.median >= route_speedup_goal));
  // The baseline's speedup has no goal and is shown only to compare against the project's.
  row("daemon route / direct links, baseline (x)", -1, -1, ratio_cell(q.baseline_speedup));
  for (int i = 0; i < 2; ++i) {
    // The project's goal is no operator new at all per job, tested with an exact zero.
    row(std::string("operator new per job, ") + route_name[i], q.project[i].new_per_job, q.baseline[i].new_per_job,
        "", "0", verdict(q.project[i].new_per_job == 0));
    // This row has no goal, because the count includes libpvm3's own malloc calls.
    row(std::string("malloc per job (libpvm3's too), ") + route_name[i], q.project[i].c_heap_per_job,
        q.baseline[i].c_heap_per_job);
  }
}

void journal_rows(const farm_results& r) {
  const journal_figures& f = r.journal;
  const char* route_name[journal_figures::variants] = {"daemon route", "direct links", "direct links, 1 ms jobs",
                                                       "direct links, records only"};
  // Each section prints its own header instead of calling columns, because its figure columns are
  // labelled with and without rather than project and baseline.
  std::printf("\njournal of the run, --journal on (with) against off (without), %d measured generations each:\n",
              f.generations);
  std::printf("  %-48s %9s %9s  %-21s %s\n", "", "with", "without", "ratio (middle half)", "goal");
  for (std::size_t i = 0; i < journal_figures::variants; ++i) {
    const spread& ratio = f.journaled_over_plain[i];
    // The last pair leaves out what a run must do, the sync at each generation's end: it
    // is there to show what that sync costs, not to meet the goal.
    const bool whole_journal = i + 1 < journal_figures::variants;
    row(std::string("time per job, ") + route_name[i] + " (us)", f.journaled_us[i], f.plain_us[i], ratio_cell(ratio),
        whole_journal ? "<= 1.05" : "", whole_journal ? verdict(ratio.median <= queue_ratio_goal) : "");
  }
  // The replay row has only a median time; its baseline cell is blanked.
  row("replay of " + std::to_string(f.replay_generations) + " generations of " + std::to_string(f.replay_candidates) +
          " (ms, median)",
      f.replay_ms.median, -1);
  row("  its journal (MiB)", f.journal_mib, -1);
}

void records_rows(const farm_results& r) {
  const records_figures& f = r.records;
  const char* route_name[2] = {"daemon route", "direct links"};
  std::printf("\nrecords of the run, --jobs and --trace on (with) against off (without), %d measured generations each:\n",
              f.generations);
  std::printf("  %-48s %9s %9s  %-21s %s\n", "", "with", "without", "ratio (middle half)", "goal");
  for (int i = 0; i < 2; ++i) {
    const spread& ratio = f.recorded_over_plain[i];
    row(std::string("time per job, ") + route_name[i] + " (us)", f.recorded_us[i], f.plain_us[i], ratio_cell(ratio),
        "<= 1.05", verdict(ratio.median <= queue_ratio_goal));
    // The operator new count with records on has no counterpart, so the baseline cell is blank.
    row(std::string("operator new per job with records, ") + route_name[i], f.recorded_new_per_job[i], -1);
  }
}

void spawn_rows(const spawn_figures& s) {
  std::printf("\nspawning a pool of %d (medians of %d runs):\n", s.workers, s.runs);
  // Both spawn figures are medians, measured from the first pvm_spawn; one ends when the pool is
  // registered, the other at the first result.
  row("first pvm_spawn to the registered pool (ms)", s.to_pool_ms, -1);
  row("first pvm_spawn to the first result (ms)", s.to_first_result_ms, -1);
}

void scale_rows(const farm_results& r) {
  const scale_figures& f = r.scale;
  std::printf("\npools beyond one task list: instant jobs, population %d, direct links, %d measured generations "
              "each:\n",
              population, f.generations);
  std::printf("  %-48s %9s %9s  %-21s %s\n", "", "project", "baseline", "ratio (middle half)", "goal");
  // Each pool size gets a per-job row against its baseline; every size after the first also gets
  // two rows divided by the first, smallest pool.
  for (std::size_t i = 0; i < scale_pool_sizes.size(); ++i) {
    const std::string size = std::to_string(scale_pool_sizes[i]) + " workers";
    row("time per job, " + size + " (us)", f.us_per_job[i], f.baseline_us_per_job[i], ratio_cell(f.over_baseline[i]),
        "<= 1.05", verdict(f.over_baseline[i].median <= queue_ratio_goal));
    // The first size is the reference the others are divided by, so it gets no ratio rows of its
    // own.
    if (i == 0) continue;
    row("  / 12 workers, project (x)", -1, -1, ratio_cell(f.over_smallest[i]), "<= 1.2",
        verdict(f.over_smallest[i].median <= scale_ratio_goal));
    row("  / 12 workers, baseline (x)", -1, -1, ratio_cell(f.baseline_over_smallest[i]));
  }
  // back() is the last, largest pool size, the one the label names as 200 workers.
  row("operator new per job, 200 workers", f.new_per_job.back(), -1, "", "0", verdict(f.new_per_job.back() == 0));
  row("starting 200 workers and their task lists, once (ms)", f.start_ms, -1);
}

void balance_rows(const farm_results& r) {
  const balance_figures& b = r.balance;
  std::printf("\nload balance: %d jobs of 1 to 50 ms on %d workers (median of %d runs):\n", population, workers, b.runs);
  // The ideal and greedy makespans printed here are the yardsticks that the percentages in the
  // rows below are taken against.
  std::printf("  total work %.1f ms, longest job %.1f ms, ideal makespan %.1f ms,\n", b.total_work_ms,
              b.longest_job_ms, b.ideal_ms);
  std::printf("  a queue that costs nothing: %.1f ms in this order, %.1f ms with the longest jobs first\n",
              b.greedy_ms, b.longest_first_ms);
  row("measured makespan, daemon route (ms)", b.makespan_ms, -1);
  // The percentage goal is tested on the single figure, because the load-balance figures are
  // already medians of runs.
  row("ideal / measured (%)", b.percent_of_ideal, -1, "", ">= 95", verdict(b.percent_of_ideal >= balance_goal_percent));
  row("cost-free queue in the same order / measured (%)", b.percent_of_greedy, -1);
  row("--order longest-first, after one learning generation (ms)", b.longest_first_makespan_ms, -1);
  row("  ideal / measured (%)", b.longest_first_percent_of_ideal, -1, "", ">= 95",
      verdict(b.longest_first_percent_of_ideal >= balance_goal_percent));
  row("measured makespan, direct links (ms)", b.direct_makespan_ms, -1);
  row("  ideal / measured (%)", b.direct_percent_of_ideal, -1, "", ">= 95",
      verdict(b.direct_percent_of_ideal >= balance_goal_percent));
  row("--order longest-first, direct links (ms)", b.direct_longest_first_makespan_ms, -1);
  row("  ideal / measured (%)", b.direct_longest_first_percent_of_ideal, -1, "", ">= 95",
      verdict(b.direct_longest_first_percent_of_ideal >= balance_goal_percent));
}

void whole_run_rows(const farm_results& r) {
  const whole_run_figures& f = r.whole_journal;
  // With no pairs measured, the whole-run section is left out entirely.
  if (f.pairs == 0) return;
  std::printf("\nwhole runs of the master, %d generations of 200 on 12 workers, --journal on (with) against off "
              "(without),\nseparate processes taking turns, %d pairs:\n",
              f.generations, f.pairs);
  std::printf("  %-48s %9s %9s  %-21s %s\n", "", "with", "without", "ratio (middle half)", "goal");
  row("time of a run (ms)", f.with_ms, f.without_ms, ratio_cell(f.with_over_without), "<= 1.05",
      verdict(f.with_over_without.median <= queue_ratio_goal));
}

void memory_rows(const farm_results& r) {
  std::printf("\nmemory (peak resident set):\n");
  // The master's peak memory is an optional; when it was not measured, a row says so instead of
  // showing a number.
  if (r.master_peak_kib) {
    row("master program, one run (KiB)", static_cast<double>(*r.master_peak_kib), -1, "", "< 8192",
        verdict(*r.master_peak_kib < master_rss_goal_kib));
  } else {
    row("master program, one run: not measured", -1, -1);
  }
  // The 200-worker figure has no goal and is printed only when it was measured.
  if (r.master_large_peak_kib) {
    row("master program, 200 workers and candidates (KiB)", static_cast<double>(*r.master_large_peak_kib), -1);
  }
  row("this benchmark's master (KiB)", static_cast<double>(r.bench_peak_kib), -1);
}

}  // namespace

void job_limits_rows(const farm_results& r) {
  const job_limits_figures& f = r.job_limits;
  std::printf("\na job time limit, --job-timeout on (with) against off (without), direct links, %d measured "
              "generations each:\n",
              f.generations);
  std::printf("  %-48s %9s %9s  %-21s %s\n", "", "with", "without", "ratio (middle half)", "goal");
  row("time per job (us)", f.limited_us, f.unlimited_us, ratio_cell(f.limited_over_unlimited), "<= 1.05",
      verdict(f.limited_over_unlimited.median <= queue_ratio_goal));
}

void print_table(const farm_results& r) {
  // The buffer starts as "?" followed by zeros; the size minus one keeps its last byte zero, so
  // the name stays terminated even if gethostname truncates it or fails.
  char host[256] = "?";
  gethostname(host, sizeof host - 1);
  std::printf("farm benchmarks on %s: %d workers, population %d, %d measured generations per variant\n", host,
              workers, population, r.queues.generations);
  queue_rows(r);
  records_rows(r);
  journal_rows(r);
  job_limits_rows(r);
  spawn_rows(r.spawn);
  spawn_rows(r.spawn_large);
  balance_rows(r);
  scale_rows(r);
  whole_run_rows(r);
  memory_rows(r);
  // The output is flushed so the table is complete before the caller goes on to pvm_exit and
  // textio::stop.
  std::fflush(stdout);
}

}  // namespace bench
