/* Fixed sizes and codes of the master side's C interface. Plain #defines only, so that the
   Fortran module can take them through the C preprocessor. */
#ifndef EVALFARM_LIMITS_H
#define EVALFARM_LIMITS_H

#define EVALFARM_MAX_REALS 10000     /* reals in the candidate list and in the results */
#define EVALFARM_MAX_POPULATION 200  /* candidates in one generation */

/* The routes of evalfarm_set_route. */
#define EVALFARM_ROUTE_DAEMON 0 /* every message through the daemons */
#define EVALFARM_ROUTE_DIRECT 1 /* a TCP link between master and each worker (the default) */

#endif
