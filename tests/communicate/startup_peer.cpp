// Spawned by startup_vm_test: a worker that does nothing but start up.
//   comm_startup_peer EXEC ENVSTRING
// It calls myinit with the program name and variable name it is given, then reports
// its task identifier and ends normally.
#include <pvm3.h>

#include "communicate/state.hpp"
#include "communicate/worker_startup.hpp"
#include "support/peer.hpp"

int main(int argc, char** argv) {
  comm_test::enter_peer_dir();
  if (argc != 3) return 2;
  communicate::myinit(argv[1], "startup_test", argv[2]);
  comm_test::report().i(communicate::mytid).i(communicate::mptid).send();
  comm_test::peer_done();
}
