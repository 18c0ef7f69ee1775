/*
 * Prints the broken promise, bounded by its size since a string_view need not end in a null, then
 * aborts.
 */
#include "fuzz/invariant.hpp"

#include <cstdio>
#include <cstdlib>

namespace fuzz {

void broken(std::string_view promise) {
  std::fprintf(stderr, "fuzz: broken promise: %.*s\n", static_cast<int>(promise.size()), promise.data());
  std::abort();
}

}  // namespace fuzz
