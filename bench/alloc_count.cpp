// glibc lets a program replace malloc by defining malloc, free, calloc and realloc; these
// count and hand over to glibc's own allocator, so memory from either side may be freed
// by the other. operator new is replaced on top and also counted on its own, since the
// project's code is C++ and libpvm3's is C.
#include "bench/alloc_count.hpp"

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
void __libc_free(void* block);
}

namespace {

std::atomic<std::uint64_t> operator_new_calls{0};
std::atomic<std::uint64_t> c_heap_calls{0};

void* counted_new(std::size_t size) {
  operator_new_calls.fetch_add(1, std::memory_order_relaxed);
  void* block = std::malloc(size == 0 ? 1 : size);
  if (block == nullptr) throw std::bad_alloc();
  return block;
}

}  // namespace

extern "C" {
void* malloc(std::size_t size) {
  c_heap_calls.fetch_add(1, std::memory_order_relaxed);
  return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size) {
  c_heap_calls.fetch_add(1, std::memory_order_relaxed);
  return __libc_calloc(count, size);
}
void* realloc(void* block, std::size_t size) {
  c_heap_calls.fetch_add(1, std::memory_order_relaxed);
  return __libc_realloc(block, size);
}
void free(void* block) { __libc_free(block); }
}

void* operator new(std::size_t size) { return counted_new(size); }
void* operator new[](std::size_t size) { return counted_new(size); }
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }

namespace bench {

allocation_counts allocations_so_far() {
  return {operator_new_calls.load(std::memory_order_relaxed), c_heap_calls.load(std::memory_order_relaxed)};
}

}  // namespace bench
