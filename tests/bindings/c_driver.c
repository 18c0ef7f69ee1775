/* The master's test driver written against the C interface: generation g evaluates
   candidates (g, 1) to (g, 12) on the default pool, as the master program does with its
   default settings. Its standard output and fort.10 must be the master's. */
#include <stdio.h>
#include <stdlib.h>

#include "evalfarm.h"

static double candidates[EVALFARM_MAX_REALS];
static double results[EVALFARM_MAX_REALS];

int main(void) {
  const int32_t maxgen = 1;
  const int32_t ipopsize = 12;
  for (int32_t g = 1; g <= maxgen; ++g) {
    for (int32_t j = 1; j <= ipopsize; ++j) {
      candidates[2 * j - 2] = (double)g;
      candidates[2 * j - 1] = (double)j;
    }
    evalfarm_subfort(maxgen, ipopsize, candidates, EVALFARM_MAX_REALS, results, EVALFARM_MAX_REALS);
  }
  return EXIT_SUCCESS;
}
