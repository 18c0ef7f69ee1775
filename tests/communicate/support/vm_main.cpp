// Entry of the tests that run against a real virtual machine: the test process is a
// task of it for the whole run.
#include <gtest/gtest.h>
#include <pvm3.h>

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (pvm_mytid() < 0) {
    std::fprintf(stderr, "no virtual machine to join\n");
    return 2;
  }
  pvm_setopt(PvmAutoErr, 0);  // failed unpacks past a message's end are expected here
  const int status = RUN_ALL_TESTS();
  pvm_exit();
  return status;
}
