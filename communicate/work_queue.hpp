// The work queue: one generation's jobs on the worker pool with dynamic load balancing.
#pragma once

#include <cstdint>
#include <string_view>

namespace communicate {

// Runs jobs 1..ipsz on the tasks registered under `exec`. Job k sends the snd_c reals
// of r8_frm_p from position (k-1)*snd_c+1; its result lands in r8_frm_c from position
// (k-1)*M+1, M being the count of its result message (left in rcv_c). Every worker
// holds one job at a time and gets the next one as soon as its result is in, so the
// results come out in job order whatever order the workers finish in.
//
// A worker whose end the daemon reports (x_sp_c asks it to) gets no further job, in
// this call or any later one; the job it held goes to the next worker that is free, and
// its end is written on the log (unit 1). The results are those of a run without the
// end. When no worker is left while results are missing, the process ends with
// "ERROR x_cque_c: no worker left, results missing=" on standard output.
//
// What the queue does besides, as queue_settings.hpp asks: a worker that holds one job
// past the time limit is killed ("x_cque_c: worker W killed, job K overdue; tid=" on the
// log) and ends as above; a candidate whose job has ended max_attempts workers in the run
// ends the process with "ERROR x_cque_c: <the candidate> ended N workers, as many as a
// candidate may: worker W tid=T, ..." on standard output; an ended worker is replaced by
// a new task under its index ("x_cque_c: worker W replaced; new tid=" on the log).
//
// A result from a worker that holds no job ends the process with "ERROR TRAP1: x_cdat_c
// k=" (while jobs are still handed out) or "ERROR TRAP2: x_cdat_c who=" (while the last
// results are collected) on standard output.
//
// Every result of one call must carry the count of the call's first result, since the
// results are laid out by it: one that differs ends the process with one line on
// standard output (result_count.hpp).
void x_cque_c(std::int32_t msgtype, std::string_view exec, std::int32_t ipsz);

}  // namespace communicate
