#include "communicate/task_exits.hpp"

#include <pvm3.h>

#include <algorithm>
#include <array>
#include <string>

#include "communicate/fatal_line.hpp"
#include "communicate/limits.hpp"
#include "communicate/state.hpp"
#include "textio/textio.hpp"

namespace communicate {

namespace {

using matcher = int (*)(int, int, int);

// What the current receive waits for; read by the matcher below.
std::int32_t awaited_source = -1;
std::int32_t awaited_tag = 0;

// Tasks whose end the daemon has reported. A process watches at most one pool and its
// parent; should more ends come than there is room for, the oldest make way.
std::array<std::int32_t, 2 * task_slots> ended{};
std::size_t ended_count = 0;

void note_end(std::int32_t tid) {
  ended[ended_count % ended.size()] = tid;
  ++ended_count;
}

// An ended task among those the receive waits for, or 0.
std::int32_t ended_among(std::span<const std::int32_t> owing) {
  const std::size_t known = std::min(ended_count, ended.size());
  for (std::size_t i = 0; i < known; ++i) {
    if (std::find(owing.begin(), owing.end(), ended[i]) != owing.end()) return ended[i];
  }
  return 0;
}

int awaited_or_exit(int bufid, int, int) {
  int bytes = 0, tag = 0, source = 0;
  if (pvm_bufinfo(bufid, &bytes, &tag, &source) < 0) return 0;
  if (tag == task_exit_tag) return 1;
  const bool tag_matches = awaited_tag == -1 || tag == awaited_tag;
  return tag_matches && (awaited_source == -1 || source == awaited_source) ? 1 : 0;
}

int receive_awaited_or_exit() {
  // The header gives the previous matcher the wrong type; it is a matcher like ours
  // (through void (*)(), the one cast between function types that says so).
  auto previous = reinterpret_cast<matcher>(reinterpret_cast<void (*)()>(pvm_recvf(awaited_or_exit)));
  const int bufid = pvm_recv(-1, -1);
  pvm_recvf(previous);
  return bufid;
}

int tag_of(int bufid) {
  int bytes = 0, tag = 0, source = 0;
  pvm_bufinfo(bufid, &bytes, &tag, &source);
  return tag;
}

[[noreturn]] void stop_with(int unit, std::string_view operation, std::string_view what, std::int32_t value) {
  const std::string head = "ERROR " + std::string(operation);
  stop_with_line(unit, {head, what, value});
}

}  // namespace

std::int32_t watch_task_exits(std::span<const std::int32_t> tids) {
  if (tids.empty()) return 0;
  // pvm_notify only reads the list.
  return pvm_notify(PvmTaskExit, task_exit_tag, static_cast<int>(tids.size()),
                    const_cast<std::int32_t*>(tids.data()));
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
    awaited_source = tid;
    awaited_tag = msgtype;
    const int bufid = receive_awaited_or_exit();
    if (bufid < 0) stop_with(unit, operation, ": receive failed, code=", bufid);
    if (tag_of(bufid) != task_exit_tag) {
      info = bufid;
      return;
    }
    std::int32_t gone = 0;
    info = pvm_upkint(&gone, 1, 1);
    note_end(gone);
  }
}

}  // namespace communicate
