// What a worker says to its master. All six operations address only the parent task
// `mptid`; every receive blocks until a message with the tag arrives from it.
#pragma once

#include <cstdint>
#include <string_view>

namespace communicate {

// Reads the task list from the parent, takes as `me` the last position of this task's
// identifier in it (unchanged when absent), and registers the list under `exec`.
// Refreshes `mptid` and `mytid` from the virtual machine first.
void x_rtids_p(std::int32_t msgtype, std::string_view exec);

// Reads a data message: its flag into `istat`; when the flag is nonzero, its count into
// `rcv_p` and its reals into `r8_frm_p` from position 1. A flag of 0 is the stop notice.
void x_rdat_p(std::int32_t msgtype, std::int32_t& istat);

// Reads a flag message into `flg`.
void x_rflg_p(std::int32_t msgtype, std::int32_t& flg);

// Reads a flag message and drops it: the go signal of the identity handshake.
void x_riflg_p(std::int32_t msgtype);

// Sends a result message: `me`, `snd_p`, then `snd_p` reals of `r8_frm_c`.
void x_sdat_p(std::int32_t msgtype);

// Sends an identity message: `me`.
void x_siflg_p(std::int32_t msgtype);

}  // namespace communicate
