/* How long one generation takes from C: GENERATIONS generations of POPULATION candidates
   on WORKERS workers of vx, each call of the routine timed alone. Prints the median time
   of a generation after the first (whose time holds the spawn and the table load) on
   standard error; the routine's report goes to standard output as always.

     farm_generation_time GENERATIONS POPULATION WORKERS

   Run in a directory holding the sample tables, inside a virtual machine. Candidate j of
   generation g is ((g + j) mod 4 + 1, j mod 16 + 1): rows of examples/tables. */
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

#include "evalfarm.h"

static double candidates[EVALFARM_MAX_REALS];
static double results[EVALFARM_MAX_REALS];

static double seconds_now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

static int by_value(const void* a, const void* b) {
  const double x = *(const double*)a, y = *(const double*)b;
  return (x > y) - (x < y);
}

int main(int argc, char** argv) {
  if (argc != 4) {
    fprintf(stderr, "usage: farm_generation_time GENERATIONS POPULATION WORKERS\n");
    return 2;
  }
  const int32_t generations = atoi(argv[1]), population = atoi(argv[2]), workers = atoi(argv[3]);
  if (generations < 2) {
    fprintf(stderr, "farm_generation_time: at least 2 generations\n");
    return 2;
  }
  double* times = calloc((size_t)generations, sizeof(double));
  evalfarm_set_pool("vx", 2, workers, 0, 1);
  for (int32_t g = 1; g <= generations; ++g) {
    for (int32_t j = 1; j <= population; ++j) {
      candidates[2 * j - 2] = (double)((g + j) % 4 + 1);
      candidates[2 * j - 1] = (double)(j % 16 + 1);
    }
    const double start = seconds_now();
    evalfarm_subfort(generations, population, candidates, EVALFARM_MAX_REALS, results, EVALFARM_MAX_REALS);
    times[g - 1] = seconds_now() - start;
  }
  qsort(times + 1, (size_t)(generations - 1), sizeof(double), by_value);
  fprintf(stderr, "C: median generation %.1f us over %d generations of %d candidates on %d workers\n",
          times[1 + (generations - 1) / 2] * 1e6, generations - 1, population, workers);
  free(times);
  return 0;
}
