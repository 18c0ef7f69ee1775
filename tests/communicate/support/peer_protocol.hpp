// What the test programs and their spawned peers agree on besides the messages under
// test: where a peer works, and the tags of the reports it sends back.
#pragma once

namespace comm_test {

inline constexpr const char* peer_dir_variable = "COMM_TEST_DIR";  // the peer's working directory
inline constexpr int report_tag = 90;       // a peer's observations, packed raw
inline constexpr int exit_notice_tag = 91;  // PVM's notice that a spawned peer ended
inline constexpr int go_tag = 92;           // the test lets a waiting peer go on

}  // namespace comm_test
