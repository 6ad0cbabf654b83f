// Counts every heap allocation of the benchmark exe in g_allocs, for the "allocs" counters: the
// replaced new and delete hand out and free malloc's memory. Include it in one file of an exe.
// GCC cannot see that the pair matches once the replacement is inlined, hence the pragma, which
// holds for the rest of the including file.
#pragma once
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace {

std::atomic<std::uint64_t> g_allocs{0};

}  // namespace

void* operator new(std::size_t n) {
  g_allocs.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
