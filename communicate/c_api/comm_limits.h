/* Fixed sizes of the messaging module as seen from C and Fortran. Plain #defines only,
   so that the Fortran module can take them through the C preprocessor; the library is
   built only when they agree with communicate/limits.hpp. */
#ifndef COMMUNICATE_C_API_COMM_LIMITS_H
#define COMMUNICATE_C_API_COMM_LIMITS_H

#define COMM_MAX_REALS 10000     /* reals in r8_frm_p and r8_frm_c */
#define COMM_TASK_SLOTS 33       /* task identifiers a program's entry holds */
#define COMM_NAME_WIDTH 30       /* program and host names */
#define COMM_TID_TEXT_WIDTH 10   /* cmytid */
#define COMM_ENV_WIDTH 70        /* an environment variable's name, a directory */
#define COMM_PATH_WIDTH 100      /* a full path, as dir() yields it */

#endif
