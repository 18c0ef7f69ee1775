/* The master side for optimisers written in C (and, through the module over it, in Fortran,
   and through ctypes, in Python): the evaluation routine subfort and what a caller needs
   around it.

   An optimiser calls evalfarm_subfort once per generation with its own candidates. The
   first call loads the two sequence tables and spawns the worker pool; the call of
   generation maxgen sends the stop notice to every worker and writes the report's closing
   block. Standard output, the report file fort.10 and the log fort.1 get exactly what the
   master program writes for the same generations.

   One farm per process: the routine's stores, the tables and the process table live as
   long as the process. A caller that stops before generation maxgen calls evalfarm_close.
   A caller that ends without it leaves its workers to learn of their master's end; they end
   too, each with one line in its log.

   Conventions, the same as the worker side's (communicate/c_api/communicate.h):
   - A text is a pointer and a length; trailing blanks never count. No NUL is needed.
   - An array comes with its room, the number of elements the caller has there. Nothing is
     read or written past the room.
   - A fatal condition (the routine's own, such as an index outside its table, or a refusal
     of this interface) writes one line and ends the process with status 1, as the master
     does. The routine's lines go where the master writes them; this interface's own
     refusals go to standard error. After evalfarm_return_on_stop(1) the process goes on
     instead: the call returns the status it would have ended with, the line is kept for
     evalfarm_stop_line, and the farm is closed (the process leaves the virtual machine, so
     that its workers end as they do when a master ends; the files are completed). */
#ifndef EVALFARM_H
#define EVALFARM_H

#include <stdint.h>

#include "evalfarm_limits.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- before the first generation --------------------------------------------------- */

/* The pool the first generation spawns: `workers` tasks of `program` (at most 200; above
   33 as sub-pools of 33, each told its own task list, as the master starts them), the
   host list turned `start_rotation` places before the first start and `rotation` places
   after every start. Without this call: 12 tasks of vx, rotations 0 and 1. */
int32_t evalfarm_set_pool(const char* program, int32_t program_len, int32_t workers,
                          int32_t start_rotation, int32_t rotation);

/* The sequence tables the first generation loads. Without this call: seq_d.in and
   seq_t.in in the working directory. */
int32_t evalfarm_set_tables(const char* density, int32_t density_len, const char* temperature,
                            int32_t temperature_len);

/* The route of the master's messages. Without this call: FARM_ROUTE, else direct. */
int32_t evalfarm_set_route(int32_t route);

/* Each returns 0; after the first generation the settings can no longer change, and a
   call is refused. */

/* ---- every generation ---------------------------------------------------------------- */

/* Evaluates one generation of `ipopsize` candidates (0 to 200): candidate k's temperature
   row at listin[2k - 2] and its density row at listin[2k - 1]. Its fitness comes back in
   plistout[2k - 2] and its figure number in plistout[2k - 1]. The rooms need hold only
   2 * ipopsize reals; up to 10000 are read (the rest taken as 0.0) and written back.
   Returns 0, or (after evalfarm_return_on_stop(1)) the status of a fatal condition. A
   call after generation maxgen or after evalfarm_close is refused. */
int32_t evalfarm_subfort(int32_t maxgen, int32_t ipopsize, const double* listin,
                         int32_t listin_room, double* plistout, int32_t plistout_room);

/* ---- the end ------------------------------------------------------------------------- */

/* Ends the farm before its last generation: the stop notice to every worker (announced on
   standard output as the last generation announces it) when the pool has not had it, and
   the report file and the log completed (after the last generation: the log). No
   generation can follow. Returns 0, or a fatal condition's status as evalfarm_subfort
   does. Closing a closed farm once more changes nothing. */
int32_t evalfarm_close(void);

/* ---- fatal conditions ---------------------------------------------------------------- */

/* 1: a fatal condition returns from the call it happened in (see the top of this file);
   0: it ends the process (the default, as the master program). */
void evalfarm_return_on_stop(int32_t on);

/* The line of the latest fatal condition that returned, without its line end, copied
   blank-padded or cut into the caller's `out_len` characters. Returns its full length
   (0 when none has happened). */
int32_t evalfarm_stop_line(char* out, int32_t out_len);

#ifdef __cplusplus
}
#endif

#endif
