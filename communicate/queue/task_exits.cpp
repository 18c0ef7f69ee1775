#include "communicate/queue/task_exits.hpp"

#include <pvm3.h>
#include <sys/time.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "communicate/fatal_line.hpp"
#include "communicate/interruption.hpp"
#include "communicate/limits.hpp"
#include "communicate/master_reset.hpp"
#include "communicate/pvm_failure.hpp"
#include "communicate/queue/run_events.hpp"
#include "communicate/state.hpp"
#include "textio/textio.hpp"

namespace communicate {

namespace {

using matcher = int (*)(int, int, int);

// What the current receive waits for; read by the matcher below.
std::int32_t awaited_source = -1;
std::int32_t awaited_tag = 0;

// Tasks whose end the daemon has reported. Only reports of watched tasks come, so the
// list stays as short as the pools a process runs; it grows only when a task ends.
std::vector<std::int32_t>& ended() {
  static std::vector<std::int32_t> tids = [] {
    std::vector<std::int32_t> room;
    room.reserve(2 * task_slots);
    return room;
  }();
  return tids;
}

// An ended task among those the receive waits for, or 0.
std::int32_t ended_among(std::span<const std::int32_t> owing) {
  for (const std::int32_t tid : ended()) {
    if (std::find(owing.begin(), owing.end(), tid) != owing.end()) return tid;
  }
  return 0;
}

int tag_of(int bufid) {
  int bytes = 0, tag = 0, source = 0;
  if (pvm_bufinfo(bufid, &bytes, &tag, &source) < 0) return 0;
  return tag;
}

int awaited_or_exit(int bufid, int, int) {
  int bytes = 0, tag = 0, source = 0;
  if (pvm_bufinfo(bufid, &bytes, &tag, &source) < 0) return 0;
  if (tag == task_exit_tag) return 1;
  const bool tag_matches = awaited_tag == -1 || tag == awaited_tag;
  return tag_matches && (awaited_source == -1 || source == awaited_source) ? 1 : 0;
}

// How long one wait lasts before the process looks for an interruption again.
constexpr long interruption_poll_us = 200000;

// How long the next wait may last: a slice when interruptions are looked for, up to the
// deadline when there is one; nullopt for a wait without end.
std::optional<timeval> wait_limit(bool poll, std::int64_t deadline_us) {
  std::optional<std::int64_t> limit_us;
  if (poll) limit_us = interruption_poll_us;
  if (deadline_us != no_deadline) {
    const std::int64_t left = std::max<std::int64_t>(deadline_us - run_microseconds(), 0);
    limit_us = limit_us ? std::min(*limit_us, left) : left;
  }
  if (!limit_us) return std::nullopt;
  constexpr std::int64_t us_per_s = 1000000;
  return timeval{static_cast<time_t>(*limit_us / us_per_s), static_cast<suseconds_t>(*limit_us % us_per_s)};
}

// Waits for what the matcher accepts: the buffer id, 0 when the wait ran out, or PVM's
// negative code.
int receive_awaited_or_exit(std::optional<timeval> wait) {
  // The header gives the previous matcher the wrong type; it is a matcher like ours
  // (through void (*)(), the one cast between function types that says so).
  auto previous = reinterpret_cast<matcher>(reinterpret_cast<void (*)()>(pvm_recvf(awaited_or_exit)));
  const int bufid = wait ? pvm_trecv(-1, -1, &*wait) : pvm_recv(-1, -1);
  pvm_recvf(previous);
  return bufid;
}

// Reads the task out of the daemon's report in the active buffer and notes its end.
// Returns the task, or 0 for a report that tells nothing new.
std::int32_t note_report() {
  std::int32_t gone = 0;
  info = pvm_upkint(&gone, 1, 1);
  if (info < 0 || gone <= 0 || has_ended(gone)) return 0;
  ended().push_back(gone);
  return gone;
}

[[noreturn]] void stop_with(int unit, std::string_view operation, std::string_view what, std::int32_t value) {
  const std::string head = "ERROR " + std::string(operation);
  stop_with_line(unit, {head, what, value});
}

}  // namespace

void reset_part::task_exits() {
  ended().clear();
  awaited_source = -1;
  awaited_tag = 0;
}

std::int32_t watch_task_exits(std::span<const std::int32_t> tids) {
  if (tids.empty()) return 0;
  // pvm_notify only reads the list.
  return pvm_notify(PvmTaskExit, task_exit_tag, static_cast<int>(tids.size()),
                    const_cast<std::int32_t*>(tids.data()));
}

bool has_ended(std::int32_t tid) { return std::find(ended().begin(), ended().end(), tid) != ended().end(); }

void take_waiting_exit_reports() {
  while (pvm_nrecv(-1, task_exit_tag) > 0) note_report();
}

void note_task_ended(std::int32_t tid) {
  if (tid > 0 && !has_ended(tid)) ended().push_back(tid);
}

std::int32_t receive_message_or_end(std::int32_t tid, std::int32_t msgtype, std::string_view operation, int unit,
                                    std::int64_t deadline_us) {
  for (;;) {
    awaited_source = tid;
    awaited_tag = msgtype;
    const std::optional<timeval> wait = wait_limit(interruptions_caught(), deadline_us);
    const int bufid = receive_awaited_or_exit(wait);
    // A signal may also cut a wait short with an error; the interruption explains it.
    if (interruption_noted()) stop_after_interruption(operation);
    if (bufid == 0 && wait) {
      if (deadline_us != no_deadline && run_microseconds() >= deadline_us) return receive_timed_out;
      continue;
    }
    if (bufid < 0) stop_on_pvm_failure(unit, operation, "receive", bufid);
    if (tag_of(bufid) != task_exit_tag) {
      info = bufid;
      return 0;
    }
    if (const std::int32_t gone = note_report(); gone != 0) return gone;
  }
}

void receive_or_stop(std::int32_t tid, std::int32_t msgtype, std::span<const std::int32_t> owing,
                     std::string_view operation, int unit) {
  for (;;) {
    if (const std::int32_t gone = ended_among(owing); gone != 0) {
      // What a task sent before it ended is still taken; only then is its end final.
      const int waiting = pvm_nrecv(tid, msgtype);
      if (waiting > 0) {
        info = waiting;
        return;
      }
      stop_with(unit, operation, ": task ended before it answered, tid=", gone);
    }
    if (receive_message_or_end(tid, msgtype, operation, unit) == 0) return;
  }
}

}  // namespace communicate
