// Checks made inside a death-test child, where gtest assertions do not reach the parent:
// each failed check is written to standard error and the child's exit status says
// whether all held. Used for state that must start fresh in every case, such as the
// process table, which this test process itself never touches.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "textio/textio.hpp"

namespace comm_test {

inline constexpr int checks_failed_status = 3;

class child_checks {
 public:
  void expect(bool holds, const std::string& what) {
    if (!holds) failures_.push_back(what);
  }
  // Ends the child (closing its units): status 0 when every check held.
  [[noreturn]] void finish() {
    for (const std::string& failure : failures_) std::fprintf(stderr, "check failed: %s\n", failure.c_str());
    textio::stop(failures_.empty() ? 0 : checks_failed_status);
  }

 private:
  std::vector<std::string> failures_;
};

}  // namespace comm_test
