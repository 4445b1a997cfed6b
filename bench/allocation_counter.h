// Counts the program's heap allocations (every operator new), so a benchmark can report how many
// a steady frame makes. Include it in the one source file of a benchmark program: it replaces the
// global operator new and delete.
//
//   MeasureFrames(state, [&] { run.Step(1); });   // reports "allocs_per_frame"
#pragma once

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace engine::testing {
inline std::atomic<int64_t> allocation_count{0};
}  // namespace engine::testing

void* operator new(std::size_t n) {
  engine::testing::allocation_count.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
// The compiler sees these free memory from operator new once it inlines them: they are meant to.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace engine::testing {

// Runs `frame` once an iteration and reports the heap allocations it made on average.
template <class F>
void MeasureFrames(benchmark::State& state, F frame) {
  const int64_t before = allocation_count.load(std::memory_order_relaxed);
  for (auto _ : state) frame();
  const int64_t made = allocation_count.load(std::memory_order_relaxed) - before;
  state.counters["allocs_per_frame"] = state.iterations() ? double(made) / double(state.iterations()) : 0.0;
}

}  // namespace engine::testing
