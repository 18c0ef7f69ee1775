/* vx in C: the example worker program, the same worker as examples/vx/vx.cpp written
   against the library's C interface, and a template for a worker of your own in C.

   The master spawns it, tells it the task list of the pool (from which it learns its own
   index), and then sends it one parameter vector at a time: 20 reals, ten temperatures
   interleaved with ten densities (T1, N1, T2, N2, ..., T10, N10). For every vector it
   answers two reals, the fitness first and the figure number second. The stop notice
   ends it. Everything but evaluate() is what every worker does; replace evaluate() with
   your own computation.

   The log file goes to the directory named by the environment variable FARM_LOGDIR
   (created when missing). Without it the worker stops at once with one line in fort.99
   of its working directory. */
#include <float.h>
#include <math.h>
#include <stdint.h>
#include <string.h>

#include "communicate/c_api/communicate.h"

static const char program[] = "vx";       /* this program, as the master spawns it */
static const char parent[] = "master";    /* the program that spawned it */
static const char log_dir_variable[] = "FARM_LOGDIR";
enum { task_list_tag = 1, work_tag = 2 }; /* work_tag: vectors in, results out, the stop notice */

/* log10 that stays finite for values that are zero or negative. */
static double log10_of(double value) { return log10(value < DBL_MIN ? DBL_MIN : value); }

/* A cheap stand-in for a real model. It scores how closely the temperatures follow the
   densities along the line log10(T) = 4 + log10(N) / 2, over the pairs (T_k, N_k):

     d_k     = log10(T_k) - 4 - log10(N_k) / 2
     fitness = 1 - mean of d_k^2              (1 at best; negative for a poor fit)
     figure  = sum of (log10(T_k) - 4) * log10(N_k)

   The same sums in the same order as the C++ vx, so both give the same digits. A vector
   of fewer than two reals scores 0 and 0. */
static void evaluate(const double* vector, int32_t size, double* fitness, double* figure) {
  const int32_t pairs = size / 2;
  double squared_deviation = 0.0;
  *fitness = 0.0;
  *figure = 0.0;
  if (pairs == 0) return;
  for (int32_t k = 0; k < pairs; ++k) {
    const double log_t = log10_of(vector[2 * k]);
    const double log_n = log10_of(vector[2 * k + 1]);
    const double deviation = log_t - 4.0 - log_n / 2.0;
    squared_deviation += deviation * deviation;
    *figure += (log_t - 4.0) * log_n;
  }
  *fitness = 1.0 - squared_deviation / (double)pairs;
}

int main(void) {
  comm_myinit(program, (int32_t)strlen(program), parent, (int32_t)strlen(parent), log_dir_variable,
              (int32_t)strlen(log_dir_variable));
  comm_x_rtids_p(task_list_tag, program, (int32_t)strlen(program));

  for (;;) {
    int32_t istat = 0;
    comm_x_rdat_p(work_tag, &istat);
    if (istat == 0) break; /* the stop notice: no more vectors */

    double* results = comm_r8_frm_c();
    evaluate(comm_r8_frm_p(), *comm_rcv_p(), &results[0], &results[1]);
    *comm_snd_p() = 2;
    comm_x_sdat_p(work_tag); /* exactly one answer per vector */
  }

  comm_leave_vm();
  comm_stop(0);
}
