// The module state every operation of the messaging module shares: one instance per
// process, all zero at start. Master and worker use the same names with mirrored roles.
#pragma once

#include <array>
#include <cstdint>

#include "communicate/fixed_text.hpp"
#include "communicate/limits.hpp"

namespace communicate {

using real_buffer = std::array<double, max_reals>;   // positions 1..10000 are [0..9999]
using tid_list = std::array<std::int32_t, task_slots>;  // task k of a program in slot k

extern std::int32_t mytid;   // this process's own task identifier
extern std::int32_t mptid;   // the parent's task identifier (the master, seen from a worker)
extern std::int32_t me;      // this worker's 0-based index in the broadcast task list
extern std::int32_t who;     // sender index unpacked from the last result or identity message
extern std::int32_t info;    // result code of the most recent PVM call; stored, never tested
extern std::int32_t pkset;   // 1 while a generic message is pending (see generic_pack.hpp)
extern fixed_text<tid_text_width> cmytid;  // mytid as left-adjusted decimal text

extern real_buffer r8_frm_p;  // master: data for the workers; worker: data received
extern real_buffer r8_frm_c;  // master: results received; worker: results to send
extern std::int32_t snd_c;    // reals the master sends per job
extern std::int32_t rcv_c;    // reals per job in the last result message the master read
extern std::int32_t snd_p;    // reals a worker sends back
extern std::int32_t rcv_p;    // reals a worker received in the last data message

}  // namespace communicate
