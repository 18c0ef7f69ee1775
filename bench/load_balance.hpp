// How close the project's queue comes to the best possible schedule when jobs differ in
// length: 200 jobs of 1 to 50 ms (a fixed, heavy-tailed spread, in a fixed shuffled
// order) on 12 workers that sleep for their job's time, on the daemon route and on direct
// links.
#pragma once

namespace bench {

struct balance_figures {
  int runs = 0;
  double total_work_ms = 0;
  double longest_job_ms = 0;
  double ideal_ms = 0;        // max(total work / workers, longest job): no schedule is shorter
  double greedy_ms = 0;       // the queue's own order with no cost at all: job k to the first free worker
  double longest_first_ms = 0;  // the same, jobs sorted longest first (needs their times in advance)
  double makespan_ms = 0;     // measured, median
  double percent_of_ideal = 0;   // ideal / makespan
  double percent_of_greedy = 0;  // greedy / makespan
  // The same jobs planned by the run's longest-first order (--order longest-first), from
  // the times one learning generation took: the makespan of the generations after it.
  double longest_first_makespan_ms = 0;
  double longest_first_percent_of_ideal = 0;
  // The same two orders on direct links, where a job's round trip skips the daemons.
  double direct_makespan_ms = 0;
  double direct_percent_of_ideal = 0;
  double direct_longest_first_makespan_ms = 0;
  double direct_longest_first_percent_of_ideal = 0;
};

balance_figures measure_load_balance(int runs);

}  // namespace bench
