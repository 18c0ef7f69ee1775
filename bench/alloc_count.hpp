// Counts every heap allocation of the process: the C++ operator new on its own, and
// malloc, calloc and realloc (which libpvm3 uses for its message buffers) together.
// Linking alloc_count.cpp into a program replaces both families for the whole program.
#pragma once

#include <cstdint>

namespace bench {

struct allocation_counts {
  std::uint64_t operator_new = 0;  // calls of any operator new
  std::uint64_t c_heap = 0;        // calls of malloc, calloc and realloc, operator new's included
};

allocation_counts allocations_so_far();

inline allocation_counts operator-(allocation_counts a, allocation_counts b) {
  return {a.operator_new - b.operator_new, a.c_heap - b.c_heap};
}

}  // namespace bench
