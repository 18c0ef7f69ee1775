// A promise of the code under fuzzing that an input broke: one line naming it on
// standard error, then an abort, which libFuzzer reports as a finding with the input.
#pragma once

#include <string_view>

namespace fuzz {

[[noreturn]] void broken(std::string_view promise);

inline void expect(bool holds, std::string_view promise) {
  if (!holds) broken(promise);
}

}  // namespace fuzz
