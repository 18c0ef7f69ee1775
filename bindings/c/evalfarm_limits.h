/* Fixed sizes and codes of the master side's C interface. Plain #defines only, so that the
   Fortran module can take them through the C preprocessor. */
#ifndef EVALFARM_LIMITS_H
#define EVALFARM_LIMITS_H

#define EVALFARM_MAX_REALS 10000     /* reals in the candidate list and in the results */
#define EVALFARM_MAX_POPULATION 200  /* candidates in one generation */

/* The routes of evalfarm_set_route. */
#define EVALFARM_ROUTE_DAEMON 0 /* every message through the daemons */
#define EVALFARM_ROUTE_DIRECT 1 /* a TCP link between master and each worker (the default) */

/* Statuses of calls besides a fatal condition's (1, or 128 + a signal's number). */
#define EVALFARM_STATUS_REFUSED 2 /* a setting refused, as the master refuses its command line */
#define EVALFARM_STATUS_BUSY 3    /* another thread is inside the farm; nothing was done */

/* What evalfarm_setting_kind tells of a name. */
#define EVALFARM_SETTING_UNKNOWN 0 /* no setting of that name */
#define EVALFARM_SETTING_FLAG 1    /* a flag: its value is true or false (1 or 0, yes or no, on or off) */
#define EVALFARM_SETTING_VALUE 2   /* a value: a number, a name or a file */

/* When the farm's handlers of SIGINT, SIGTERM and SIGHUP are in place (evalfarm_catch_signals). */
#define EVALFARM_SIGNALS_WHILE_OPEN 0   /* from the first generation to the farm's end (the default) */
#define EVALFARM_SIGNALS_DURING_CALLS 1 /* only inside evalfarm_subfort */

#endif
