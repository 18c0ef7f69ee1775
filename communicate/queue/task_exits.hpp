// Receives have no time-out, so a task that ends while the other side waits for its
// answer would leave that side blocked for ever: a worker that cannot open its log, a
// worker that crashes or is killed, a master stopped by an error. The daemon reports the
// end of every task we ask it to watch, and the module's receives wake for that report
// as well as for the message they wait for. They also wake, a few times a second, to
// see whether the process was interrupted (interruption.hpp).
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace communicate {

// Tag of the daemon's reports; no message of the module's conversation uses it.
inline constexpr std::int32_t task_exit_tag = 0x7ff0cafe;

// Asks the daemon to report the end of each of these tasks. Returns pvm_notify's status.
std::int32_t watch_task_exits(std::span<const std::int32_t> tids);

// Whether the daemon's report of this task's end has been taken in.
bool has_ended(std::int32_t tid);

// Takes in every report that is already waiting, without blocking.
void take_waiting_exit_reports();

// Notes the end of a task this process has killed itself, so that the daemon's report
// of it, when it comes, tells nothing new.
void note_task_ended(std::int32_t tid);

// What receive_message_or_end returns when its deadline passed first.
inline constexpr std::int32_t receive_timed_out = -1;
inline constexpr std::int64_t no_deadline = -1;

// Blocks until either a message with `msgtype` (-1: any tag) from `tid` (-1: any task)
// is the active receive buffer (its id goes to `info`; returns 0), or the daemon
// reports the end of a watched task (returns that task). A receive the virtual machine
// cannot serve stops the process with one line on `unit`:
// "ERROR <operation>: receive failed: <PVM's description>". So does an interruption.
// With a deadline (run_microseconds()), it returns receive_timed_out once that time has
// come and nothing else did; the wait then ends at the deadline, not in slices.
std::int32_t receive_message_or_end(std::int32_t tid, std::int32_t msgtype, std::string_view operation, int unit,
                                    std::int64_t deadline_us = no_deadline);

// As above, for receives that cannot go on without an answer from each task in `owing`.
// When one of them has ended and nothing that matches is waiting, the process stops with
// status 1 after one line on `unit`: "ERROR <operation>: task ended before it answered,
// tid=" and the task. The end of a task that owes nothing is only noted.
void receive_or_stop(std::int32_t tid, std::int32_t msgtype, std::span<const std::int32_t> owing,
                     std::string_view operation, int unit);

}  // namespace communicate
