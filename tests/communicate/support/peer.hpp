// The peer side: a spawned task works in the directory the test exported to it (the
// daemon would start it in $HOME), keeps its standard output there in peer.out, and
// sends its observations to its parent packed with PVM's own calls.
#pragma once

#include <fcntl.h>
#include <pvm3.h>
#include <unistd.h>

#include <cstdlib>

#include "support/peer_protocol.hpp"
#include "textio/textio.hpp"

namespace comm_test {

inline void enter_peer_dir() {
  if (const char* dir = std::getenv(peer_dir_variable); dir != nullptr) {
    if (::chdir(dir) != 0) std::_Exit(4);
  }
  const int out = ::open("peer.out", O_WRONLY | O_CREAT | O_APPEND, 0644);
  if (out >= 0) {
    ::dup2(out, 1);
    ::close(out);
  }
  pvm_setopt(PvmAutoErr, 0);
}

class report {
 public:
  report() { pvm_initsend(PvmDataDefault); }
  report& i(int value) {
    pvm_pkint(&value, 1, 1);
    return *this;
  }
  report& d(double value) {
    pvm_pkdouble(&value, 1, 1);
    return *this;
  }
  void send() { pvm_send(pvm_parent(), report_tag); }
};

// The peer's normal end: the log complete on disk, a last report, then away.
[[noreturn]] inline void peer_done() {
  textio::close_unit(1);
  report().i(0).send();
  pvm_exit();
  textio::stop(0);
}

}  // namespace comm_test
