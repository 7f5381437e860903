// memory.h - memory blocks of the computation, what memory is left, and the
// end of a run that has none.
//
// Small blocks (tokens, symbols, nodes, lines) come from the standard
// allocator; when one cannot be had, std::bad_alloc unwinds to the run
// sequence, which reports "Unable to allocate adequate memory to run
// program." and ends with STATUS_NOT_COMPUTED.  The large arrays of the
// computation are asked for here, and their shortage ends the run the same
// way.  Since a system that overcommits its memory hands out blocks it may
// not be able to back, what a fit needs is checked against what is left
// before its arrays are asked for.
#pragma once

#include <cstddef>
#include <cstdint>

void* alloc_block(std::size_t bytes);   // null when no memory is left
void* alloc_zeroed(std::size_t bytes);  // alloc_block filled with zero bytes
void free_block(void* block);
// Both end the run (STATUS_NOT_COMPUTED) with the memory message instead of returning null.
double* alloc_doubles(std::size_t count);
std::int64_t* alloc_integers(std::size_t count);
// The memory message as listing text, on a line of its own, and
// STATUS_NOT_COMPUTED; it allocates nothing.
void report_out_of_memory() noexcept;
// report_out_of_memory, then the end of the run.
[[noreturn]] void out_of_memory();

// What the process may still take, in bytes.
constexpr std::uint64_t NO_MEMORY_LIMIT = UINT64_MAX;
struct MemoryFigures {
  std::uint64_t addressLimit = NO_MEMORY_LIMIT;  // the address-space limit (RLIMIT_AS)
  std::uint64_t addressInUse = 0;                // the process's address space now
  std::uint64_t physical = 0;                    // the machine's physical memory; 0 when not known
  std::uint64_t resident = 0;                    // the process's resident memory now
};
// The figures of this process and machine.  Where the process's use cannot
// be read it counts as 0, so that nothing is refused for want of a figure.
MemoryFigures current_memory_figures() noexcept;
// Whether `bytes` more fit both under the address-space limit and in the
// physical memory beside what the process holds already.
bool memory_suffices(std::uint64_t bytes, const MemoryFigures& figures);

// count * size and a + b, held at UINT64_MAX instead of wrapping.
std::uint64_t saturating_product(std::uint64_t count, std::uint64_t size);
std::uint64_t saturating_sum(std::uint64_t a, std::uint64_t b);
