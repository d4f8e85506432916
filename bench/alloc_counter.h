// Heap allocations counted on the benchmark's own thread: the program
// replaces the global operator new (alloc_counter.cpp), and a benchmark
// counts the allocations made between two reads of allocations().
#pragma once

#include <cstdint>

namespace rf::bench {

// Allocations made through operator new on the calling thread so far.
uint64_t allocations();

}  // namespace rf::bench
