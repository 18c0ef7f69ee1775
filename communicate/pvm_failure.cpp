#include "communicate/pvm_failure.hpp"

#include <pvm3.h>

#include "communicate/fatal_line.hpp"

// libpvm3 keeps its descriptions in a table that pvm_perror prints from but that
// pvm3.h does not declare: entry -code describes code, for codes down to -(pvm_nerr - 1).
extern "C" {
extern char* pvm_errlist[];
extern int pvm_nerr;
}

namespace communicate {

void report_pvm_failures_ourselves() { pvm_setopt(PvmAutoErr, 0); }

std::string pvm_error_text(int code) {
  const bool described = code < 0 && -code < pvm_nerr && pvm_errlist[-code] != nullptr;
  const std::string description = described ? pvm_errlist[-code] : "unknown error";
  return description + " (PVM code " + std::to_string(code) + ")";
}

void stop_on_pvm_failure(int unit, std::string_view operation, std::string_view call, int code) {
  const std::string line =
      "ERROR " + std::string(operation) + ": " + std::string(call) + " failed: " + pvm_error_text(code);
  stop_with_line(unit, {line});
}

}  // namespace communicate
