#include "communicate/task_exits.hpp"

#include <pvm3.h>

#include <string>

#include "communicate/hostutil/fbuff.hpp"
#include "communicate/state.hpp"
#include "textio/textio.hpp"

namespace communicate {

namespace {

using matcher = int (*)(int, int, int);

// What the current receive waits for; read by the matcher below.
std::int32_t awaited_source = -1;
std::int32_t awaited_tag = 0;

// A task whose end was reported while a message it sent before ending may still wait.
std::int32_t ended_task = 0;

int awaited_or_exit(int bufid, int, int) {
  int bytes = 0, tag = 0, source = 0;
  if (pvm_bufinfo(bufid, &bytes, &tag, &source) < 0) return 0;
  if (tag == task_exit_tag) return 1;
  return tag == awaited_tag && (awaited_source == -1 || source == awaited_source) ? 1 : 0;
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

[[noreturn]] void report_end(std::string_view operation, int unit) {
  const std::string head = "ERROR " + std::string(operation);
  textio::write_free(unit, {head, ": task ended before it answered, tid=", ended_task});
  fbuff();
  textio::stop(1);
}

}  // namespace

std::int32_t watch_task_exits(std::span<const std::int32_t> tids) {
  if (tids.empty()) return 0;
  // pvm_notify only reads the list.
  return pvm_notify(PvmTaskExit, task_exit_tag, static_cast<int>(tids.size()),
                    const_cast<std::int32_t*>(tids.data()));
}

void receive_or_stop(std::int32_t tid, std::int32_t msgtype, std::string_view operation, int unit) {
  for (;;) {
    if (ended_task != 0) {
      // What a task sent before it ended is still taken; only then is its end final.
      const int waiting = pvm_nrecv(tid, msgtype);
      if (waiting > 0) {
        info = waiting;
        return;
      }
      report_end(operation, unit);
    }
    awaited_source = tid;
    awaited_tag = msgtype;
    const int bufid = receive_awaited_or_exit();
    if (bufid < 0 || tag_of(bufid) != task_exit_tag) {
      info = bufid;
      return;
    }
    info = pvm_upkint(&ended_task, 1, 1);
  }
}

}  // namespace communicate
