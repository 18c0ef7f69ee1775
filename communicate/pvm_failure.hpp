// A PVM call that fails where the conversation cannot go on (a receive the daemon cannot
// serve, an unpack that runs past the end of its message) ends the process: whatever it
// would have filed is stale or partial, and a run that went on with it would report
// wrong results as right ones.
#pragma once

#include <string>
#include <string_view>

namespace communicate {

// Stops libpvm from printing its own line for every failing call on standard error: the
// failures that matter end the process with the line below, which names the operation
// too, and a run's error output should hold one line per fault, not two.
void report_pvm_failures_ourselves();

// PVM's own description of one of its result codes, with the code:
// "End of buffer (PVM code -5)".
std::string pvm_error_text(int code);

// Ends the process, status 1, after one line on `unit`:
// "ERROR <operation>: <call> failed: <PVM's description> (PVM code <code>)".
[[noreturn]] void stop_on_pvm_failure(int unit, std::string_view operation, std::string_view call, int code);

// Passes a successful result code through; a failed one ends the process as above.
inline int checked(int code, int unit, std::string_view operation, std::string_view call) {
  if (code < 0) stop_on_pvm_failure(unit, operation, call, code);
  return code;
}

}  // namespace communicate
