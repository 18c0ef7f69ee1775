/* The master side for optimisers written in C (and, through the module over it, in Fortran,
   and through ctypes, in Python): the evaluation routine subfort and what a caller needs
   around it.

   An optimiser calls evalfarm_subfort once per generation with its own candidates. The
   first call loads the two sequence tables and spawns the worker pool; the call of
   generation maxgen sends the stop notice to every worker, writes the report's closing
   block and closes the farm. Standard output, the report file fort.10 and the log fort.1
   get exactly what the master program writes for the same generations.

   The process must be a task of a running PVM virtual machine (start one with evalfarm-vm,
   or pvm). Files: fort.10, fort.1 and every relative file name of the settings are taken in
   the working directory the first generation finds, or in the setting "directory"; the
   library never changes the working directory.

   Farms in sequence: a farm is closed by its last generation, by evalfarm_close, or by a
   fatal condition that returned; evalfarm_open then begins the next farm, with the default
   settings, as in a fresh process (a fresh pool, fresh tables, a fresh report). A caller
   that stops before generation maxgen calls evalfarm_close. A caller that ends without it
   leaves its workers to learn of their master's end; they end too, each with one line in
   its log.

   Threads: one thread at a time in the farm. A call made while another thread is inside
   (evaluating a generation, say) does nothing and returns EVALFARM_STATUS_BUSY, with the
   line "the farm is evaluating a generation in another thread" for evalfarm_stop_line (and
   on standard error, unless evalfarm_return_on_stop(1)).

   Signals: while a farm is open (from its first generation to its end) SIGINT, SIGTERM and
   SIGHUP are the farm's: one of them ends the farm as it ends the master (its workers
   killed, its files completed, the line "ERROR ...: interrupted by signal=" and the status
   128 + the signal's number) at its next wait for a worker, at the latest at the end of the
   call under way or the next one. A signal the process ignores (as under nohup) stays
   ignored. At the farm's end the dispositions they replaced are put back exactly. evalfarm_catch_signals(EVALFARM_SIGNALS_DURING_CALLS) keeps them the farm's
   only inside evalfarm_subfort (as the Python package does).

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

/* One setting by name: every option of the master program (master --help) is a setting
   of the same name without its dashes, with its value as text, read by the master's own
   command-line reader, so that the checks and the refusals are the same:

     evalfarm_set("job-timeout", 11, "30", 2);       kill a worker that holds a job 30 s
     evalfarm_set("max-attempts", 12, "2", 1);        a candidate may end 2 workers
     evalfarm_set("respawn", 7, "true", 4);           replace ended workers
     evalfarm_set("journal", 7, "run.journal", 11);   every result kept in run.journal;
     evalfarm_set("resume", 6, "true", 4);            ... and an earlier run's taken up
     evalfarm_set("jobs", 4, "jobs.jsonl", 10);       a record of every evaluation
     evalfarm_set("trace", 5, "trace.json", 10);      a trace for Perfetto
     evalfarm_set("progress", 8, "true", 4);          the progress line on standard error
     evalfarm_set("summary", 7, "true", 4);           a summary per host at the end
     evalfarm_set("config", 6, "run.toml", 8);        settings from a file, as --config
     evalfarm_set("workers", 7, "4", 1);              also program, start-rotation, rotation,
                                                      route, density-table, temperature-table

   A flag takes true or false (1 or 0, yes or no, on or off). Besides the master's options,
   three of the library's own: "directory" (where the run's files are; default: the working
   directory at the first generation), "report" (a file that takes the report's lines meant
   for standard output) and the flag "no-report" (those lines dropped; fort.10 is written all
   the same). The settings "generations" and "population" are none: each call's maxgen and
   ipopsize give them (a config file's are overridden). A later setting of a name replaces
   the earlier one; a setting that needs another (resume needs journal) comes after it.
   Progress is off unless asked for.

   Returns 0, or EVALFARM_STATUS_REFUSED with the master's one-line refusal (for example
   "master: --job-timeout: expects a whole number from 1 to 2147483647, not "0". Run master --help
   for the options.") written on standard error, ending the process with that status as the
   master would; after evalfarm_return_on_stop(1) the line is kept for evalfarm_stop_line
   instead, and the farm is as it was before the call. */
int32_t evalfarm_set(const char* name, int32_t name_len, const char* value, int32_t value_len);

/* EVALFARM_SETTING_FLAG, EVALFARM_SETTING_VALUE, or EVALFARM_SETTING_UNKNOWN for a name
   that is no setting. */
int32_t evalfarm_setting_kind(const char* name, int32_t name_len);

/* The pool the first generation spawns: `workers` tasks of `program` (at most 200; above
   33 as sub-pools of 33, each told its own task list, as the master starts them), the host
   list turned `start_rotation` places before the first start and `rotation` places after
   every start;
   the settings program, workers, start-rotation and rotation at once (refused together).
   Without this call: 12 tasks of vx, rotations 0 and 1. */
int32_t evalfarm_set_pool(const char* program, int32_t program_len, int32_t workers,
                          int32_t start_rotation, int32_t rotation);

/* The sequence tables the first generation loads (density-table, temperature-table).
   Without this call: seq_d.in and seq_t.in. */
int32_t evalfarm_set_tables(const char* density, int32_t density_len, const char* temperature,
                            int32_t temperature_len);

/* The route of the master's messages (route). Without this call: FARM_ROUTE, else direct. */
int32_t evalfarm_set_route(int32_t route);

/* After the first generation the settings can no longer change: a setting is then refused
   as a fatal condition (status 1), and after the farm's end until evalfarm_open. */

/* When the farm's signal handlers are in place: EVALFARM_SIGNALS_WHILE_OPEN (the default)
   or EVALFARM_SIGNALS_DURING_CALLS. Holds for the farms that open after the call. */
void evalfarm_catch_signals(int32_t when);

/* ---- every generation ---------------------------------------------------------------- */

/* Evaluates one generation of `ipopsize` candidates (0 to 200): candidate k's temperature
   row at listin[2k - 2] and its density row at listin[2k - 1]. Its fitness comes back in
   plistout[2k - 2] and its figure number in plistout[2k - 1]. The rooms need hold only
   2 * ipopsize reals; up to 10000 are read (the rest taken as 0.0) and written back.
   Returns 0, or (after evalfarm_return_on_stop(1)) the status of a fatal condition. A
   call after generation maxgen or after evalfarm_close is refused. */
int32_t evalfarm_subfort(int32_t maxgen, int32_t ipopsize, const double* listin,
                         int32_t listin_room, double* plistout, int32_t plistout_room);

/* ---- the end, and the next farm ------------------------------------------------------ */

/* Ends the farm before its last generation: the stop notice to every worker (announced on
   standard output as the last generation announces it) when the pool has not had it, and
   the report file and the log completed; then everything the farm held in the process is
   let go: its journal (unlocked), its signal handlers, its place in the virtual machine. No
   generation can follow. Returns 0, or a fatal condition's status as evalfarm_subfort does.
   Closing a closed farm once more changes nothing. */
int32_t evalfarm_close(void);

/* Begins a new farm with the default settings: the one before it closed first as by
   evalfarm_close when it is still open; settings made and not yet used are forgotten.
   The first farm of a process needs no call. Returns 0, or a fatal condition's status. */
int32_t evalfarm_open(void);

/* ---- fatal conditions ---------------------------------------------------------------- */

/* 1: a fatal condition returns from the call it happened in (see the top of this file);
   0: it ends the process (the default, as the master program). */
void evalfarm_return_on_stop(int32_t on);

/* The line of the latest fatal condition that returned (or of the latest refusal), without
   its line end, copied blank-padded or cut into the caller's `out_len` characters. A line
   the routine folds (as the master folds its free-format lines at 80 characters) holds its
   line ends. A pool that could not start is known by the cause of its first failed start
   (the program, the host and PVM's reason), not by its last log line. Returns the line's
   full length (0 when none has happened). Any thread may call it at any time. */
int32_t evalfarm_stop_line(char* out, int32_t out_len);

#ifdef __cplusplus
}
#endif

#endif
