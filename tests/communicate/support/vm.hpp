// The test side of the tests that run against a real virtual machine: spawning peer
// tasks (built into the spawn directory), handing them their working directory, waiting
// for their reports or their end, and reading messages with PVM's own unpack calls.
#pragma once

#include <pvm3.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "support/peer_protocol.hpp"

namespace comm_test {

// Passes a variable to every task spawned from now on (PVM_EXPORT lists it).
inline void export_to_peers(const char* name, const std::string& value) {
  ::setenv(name, value.c_str(), 1);
  pvm_export(const_cast<char*>(name));
}

// Starts one task of `program` with `args` and asks for notice of its end. Returns its
// task identifier, or a value <= 0 when it did not start.
inline int spawn_peer(const char* program, std::vector<std::string> args) {
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  int tid = 0;
  const int started =
      pvm_spawn(const_cast<char*>(program), argv.data(), PvmTaskDefault, const_cast<char*>(""), 1, &tid);
  if (started != 1) return tid < 0 ? tid : -1;
  pvm_notify(PvmTaskExit, exit_notice_tag, 1, &tid);
  return tid;
}

namespace detail {
inline int awaited_tid = 0;
inline int awaited_tag = 0;
inline std::set<int> ended;  // tasks whose exit notice has been taken

// A receive that also wakes for any task's exit notice, so that a peer that dies does
// not leave the test waiting for a report that never comes.
inline int report_or_exit(int bufid, int, int) {
  int bytes = 0, tag = 0, source = 0;
  pvm_bufinfo(bufid, &bytes, &tag, &source);
  return tag == exit_notice_tag || (source == awaited_tid && tag == awaited_tag) ? 1 : 0;
}
}  // namespace detail

// Waits for a message from `tid` with `tag` and makes it the active receive buffer.
// Returns its buffer id, or 0 when `tid` ended without sending it.
inline int await_message(int tid, int tag) {
  for (;;) {
    if (detail::ended.count(tid) != 0) {
      const int waiting = pvm_nrecv(tid, tag);  // sent before the end, taken after it
      return waiting > 0 ? waiting : 0;
    }
    detail::awaited_tid = tid;
    detail::awaited_tag = tag;
    // The header declares the returned matcher with the wrong type; it is the previous one.
    // (through void (*)(), the one cast between function types that says so).
    auto* previous = reinterpret_cast<int (*)(int, int, int)>(
        reinterpret_cast<void (*)()>(pvm_recvf(detail::report_or_exit)));
    const int bufid = pvm_recv(-1, -1);
    pvm_recvf(previous);
    int bytes = 0, got_tag = 0, source = 0;
    pvm_bufinfo(bufid, &bytes, &got_tag, &source);
    if (got_tag != exit_notice_tag) return bufid;
    int gone = 0;
    pvm_upkint(&gone, 1, 1);
    detail::ended.insert(gone);
  }
}

// Waits until `tid` has ended.
inline void await_end(int tid) {
  while (detail::ended.count(tid) == 0) {
    pvm_recv(-1, exit_notice_tag);
    int gone = 0;
    pvm_upkint(&gone, 1, 1);
    detail::ended.insert(gone);
  }
}

// Reads the active receive buffer item by item with the raw unpack calls.
class raw_message {
 public:
  raw_message() : bufid_(pvm_getrbuf()) { pvm_bufinfo(bufid_, &bytes_, &tag_, &source_); }
  int bytes() const { return bytes_; }
  int tag() const { return tag_; }
  int source() const { return source_; }
  int next_int() { return raw_int(); }
  double next_double() { return raw_double(); }
  char next_byte() { return raw_byte(); }
  // True when nothing is left: one more integer cannot be unpacked.
  bool at_end() {
    int extra = 0;
    return pvm_upkint(&extra, 1, 1) == PvmNoData;
  }

 private:
  int bufid_;
  int bytes_ = 0, tag_ = 0, source_ = 0;
};

// PVM's item sizes in its default encoding, the yardstick for a message's layout.
inline constexpr int int_bytes = 4;
inline constexpr int real_bytes = 8;
inline int byte_field_bytes(int n) { return (n + 3) / 4 * 4; }  // bytes are padded to 4

}  // namespace comm_test
