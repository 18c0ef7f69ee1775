/* The messaging module for worker programs written in C (and, through the Fortran
   module over it, in Fortran).

   Conventions, the same for every function:
   - A text is a pointer and a length, blank-padded or not: trailing blanks never count
     where names are compared or looked up. A text needs no terminating NUL. A negative
     length, or a null pointer with a positive length, is refused.
   - A text that comes back (comm_get_cmytid, comm_dir) is written blank-padded into the
     caller's characters, all `out_len` of them, without a terminating NUL.
   - An optional argument is a pointer: NULL leaves it out, and its absence (not a
     special value) selects the behaviour.
   - An array comes with its room, the number of elements the caller has there. Nothing
     is read or written past the room: a count or stride that would reach outside it is
     refused.
   - A refusal writes one line on the log (unit 1) naming the operation and the value at
     fault, and stops the process with status 1.
   - Positions in the real buffers are 1-based in the module's terms: position k is
     element [k - 1] of the array that comm_r8_frm_p() or comm_r8_frm_c() points to. */
#ifndef COMMUNICATE_C_API_COMMUNICATE_H
#define COMMUNICATE_C_API_COMMUNICATE_H

#include <stdint.h>

#include "communicate/c_api/comm_limits.h"

/* comm_stop does not return; compilers that know it need no return statement after it. */
#if defined(__cplusplus)
#define COMM_NORETURN [[noreturn]]
#elif defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L
#define COMM_NORETURN _Noreturn
#else
#define COMM_NORETURN
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---- start-up: the worker's first call ------------------------------------------- */

/* Joins the virtual machine, registers the parent program `parent` with the one task
   that spawned this one, and opens the log on unit 1: <directory>/<exec>_std<task id>,
   the directory being the value of the environment variable named by `envstring`. */
void comm_myinit(const char* exec, int32_t exec_len, const char* parent, int32_t parent_len,
                 const char* envstring, int32_t envstring_len);

/* Opens unit `unitnum` on the file `ctemp` in the directory named by the variable
   `envstring`. */
void comm_openf(int32_t unitnum, const char* ctemp, int32_t ctemp_len, const char* envstring,
                int32_t envstring_len);

/* The directory `string1` joined with the file name `string2`, as 100 characters
   (COMM_PATH_WIDTH), copied blank-padded or cut into `out`. */
void comm_dir(const char* string1, int32_t string1_len, const char* string2, int32_t string2_len,
              char* out, int32_t out_len);

/* ---- accessors ---------------------------------------------------------------------- */

int32_t comm_get_nproc(const char* exec, int32_t exec_len); /* tasks registered under exec */
int32_t comm_get_me(void);     /* this worker's 0-based index in the task list */
int32_t comm_get_mytid(void);  /* this task's identifier */
/* This task's identifier as left-adjusted decimal text (10 characters). */
void comm_get_cmytid(char* out, int32_t out_len);

/* The module's buffers and counts, alive for the whole process. */
double* comm_r8_frm_p(void); /* COMM_MAX_REALS reals: the data received */
double* comm_r8_frm_c(void); /* COMM_MAX_REALS reals: the results to send */
int32_t* comm_snd_p(void);   /* how many reals of r8_frm_c the next result carries */
int32_t* comm_rcv_p(void);   /* how many reals the last data message brought */

/* ---- the conversation with the parent (the master) ---------------------------------- */

/* Reads the task list from the parent, learns `me`, registers the list under `exec`. */
void comm_x_rtids_p(int32_t msgtype, const char* exec, int32_t exec_len);
/* Reads a data message: its flag into *istat; when nonzero, its count into rcv_p and its
   reals into r8_frm_p. A flag of 0 is the stop notice. */
void comm_x_rdat_p(int32_t msgtype, int32_t* istat);
/* Reads a flag message into *flg. */
void comm_x_rflg_p(int32_t msgtype, int32_t* flg);
/* Reads a flag message and drops it: the go signal of the identity handshake. */
void comm_x_riflg_p(int32_t msgtype);
/* Sends a result message: me, snd_p, and snd_p reals of r8_frm_c. */
void comm_x_sdat_p(int32_t msgtype);
/* Sends an identity message: me. */
void comm_x_siflg_p(int32_t msgtype);

/* ---- messages of one's own ---------------------------------------------------------- */

/* Packers append to one pending message; the first one starts it. */
void comm_pk_i1(int32_t i);
void comm_pk_r1(double r);
void comm_pk_c1(const char* c, int32_t c_len); /* the first character only */
/* The count n, then elements 1, 1+s, ..., 1+(n-1)s of the `room` elements at i (s is
   *strd, or 1 without it). */
void comm_pk_in(const int32_t* i, int32_t room, int32_t n, const int32_t* strd);
void comm_pk_rn(const double* r, int32_t room, int32_t n, const int32_t* strd);
void comm_pk_cn(const char* c, int32_t c_len, int32_t n, const int32_t* strd);

/* Unpackers read the items of the message last received, in the order of packing. */
void comm_upk_i1(int32_t* i);
void comm_upk_r1(double* r);
void comm_upk_c1(char* c, int32_t c_len); /* into the first character; the others stay */
/* The count into *n, then that many elements into the first *n of the `room` elements at
   i; a count beyond the room is refused before anything is written. */
void comm_upk_in(int32_t* i, int32_t room, int32_t* n);
void comm_upk_rn(double* r, int32_t room, int32_t* n);
void comm_upk_cn(char* c, int32_t c_len, int32_t* n);

/* Sends the pending message to task *ip (0-based) of the program `prcn`, or without ip
   to all its tasks. */
void comm_destin(int32_t msgtype, const char* prcn, int32_t prcn_len, const int32_t* ip);
/* Receives one message with tag `msgtype`: from any task when prcn is NULL, from the
   program's first task with prcn alone, from its task *ip with both. A task index
   without a program name names no task: one line on the log, and nothing is received. */
void comm_recv(int32_t msgtype, const char* prcn, int32_t prcn_len, const int32_t* ip);

/* ---- the worker's end and its log ------------------------------------------------- */

/* One line on the log (unit 1) holding the text. */
void comm_log_line(const char* text, int32_t text_len);
/* Leaves the virtual machine. */
void comm_leave_vm(void);
/* Closes every unit (the log among them) and ends the process with `status`: 0 for a
   normal end, non-zero for an end caused by an error. */
COMM_NORETURN void comm_stop(int32_t status);

#ifdef __cplusplus
}
#endif

#endif
