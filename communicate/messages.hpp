// The five messages between master and workers, each built and read in exactly one
// place. Every message starts a fresh PvmDataDefault buffer; every array travels behind
// its count as one integer item; the PVM result code of every call goes to `info`.
//
//   task-list  master -> workers   N, then N task identifiers
//   data       master -> worker    flag; when flag != 0: count M, then M reals
//   result     worker -> master    sender index, count M, then M reals
//   flag       master -> worker    one integer (a flag of 0 reads as a data message
//                                  with flag 0: the stop notice)
//   identity   worker -> master    sender index
//
// A count larger than the room behind it is refused: one line naming the operation and
// the count, then the process stops with a non-zero status. Nothing is written past a
// buffer. Task lists and data messages are read by workers, so their refusal goes to the
// log (unit 1); result messages are read by the master, whose refusal goes to standard
// output (unit 6) beside its other fatal lines.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "communicate/state.hpp"

namespace communicate::wire {

// The tag a worker reads its task list on, first of all its messages.
inline constexpr std::int32_t task_list_tag = 1;

// ---- building (each starts a fresh send buffer; the caller sends or multicasts it) ----
void build_task_list(std::span<const std::int32_t> tids);
void build_data(std::int32_t flag, std::span<const double> reals);  // reals ignored when flag == 0
void build_result(std::int32_t sender, std::span<const double> reals);
void build_flag(std::int32_t value);
void build_identity(std::int32_t sender);

// ---- transport (result code into `info`) ----
void send_to(std::int32_t tid, std::int32_t msgtype);
void multicast_to(std::span<const std::int32_t> tids, std::int32_t msgtype);
// Blocks until a message with `msgtype` from `tid` (-1: any task) arrives. A watched task
// among `owing` that ends first stops the process with one line on `unit` naming
// `operation` (see task_exits.hpp).
void receive_from(std::int32_t tid, std::int32_t msgtype, std::span<const std::int32_t> owing,
                  std::string_view operation, int unit);

// Names the operation, and the unit for its line, that a failed read of the active
// message stops with: "ERROR <operation>: unpack failed: <PVM's description>". Every
// receive_from sets them; a reader of a buffer made another way sets them itself.
void read_on_behalf_of(std::string_view operation, int unit);

// ---- reading the active receive buffer ----
// An item the message does not hold (it ends before its counts say) stops the process
// with the line above: a partly read message is never used.
// Task list: returns N and fills list[0..N-1]. `operation` names the caller in a refusal.
std::int32_t read_task_list(tid_list& list, std::string_view operation);

// Data message: the flag; when it is nonzero, the count into `count` and the reals into
// `into` from its first element. With flag 0 neither `count` nor `into` changes.
std::int32_t read_data(std::int32_t& count, std::span<double> into, std::string_view operation);

// Result message, read in two steps because the master places the reals by the sender's
// index: first the sender, then the count M and M reals into `into` from element
// slot * M (slot: the job or worker the result belongs to, 0-based). A refusal names the
// result as `operation`, a blank, `what` and `number`: "x_cque_c job=2".
std::int32_t read_result_sender();
void read_result_values(std::int32_t& count, std::span<double> into, std::int32_t slot,
                        std::string_view operation, std::string_view what, std::int32_t number);

std::int32_t read_flag();
std::int32_t read_identity();

}  // namespace communicate::wire
