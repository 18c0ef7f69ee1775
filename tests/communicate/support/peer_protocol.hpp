// What the test programs and their spawned peers agree on besides the messages under
// test: where a peer works, and the tags of the reports it sends back.
#pragma once

#include <pvm3.h>

namespace comm_test {

// One item of the active receive buffer, read with the raw unpack call, so that what
// arrived is seen independently of the module's own readers.
inline int raw_int() {
  int value = 0;
  pvm_upkint(&value, 1, 1);
  return value;
}

inline double raw_double() {
  double value = 0;
  pvm_upkdouble(&value, 1, 1);
  return value;
}

inline char raw_byte() {
  char value = 0;
  pvm_upkbyte(&value, 1, 1);
  return value;
}

inline constexpr const char* peer_dir_variable = "COMM_TEST_DIR";  // the peer's working directory
inline constexpr int report_tag = 90;       // a peer's observations, packed raw
inline constexpr int exit_notice_tag = 91;  // PVM's notice that a spawned peer ended
inline constexpr int go_tag = 92;           // the test lets a waiting peer go on

}  // namespace comm_test
