// memory.h - memory blocks of the computation.
//
// Small blocks (tokens, symbols, nodes, lines) come from the standard
// allocator; when one cannot be had, std::bad_alloc unwinds to the run
// sequence, which reports "Unable to allocate adequate memory to run
// program." and ends with STATUS_NOT_COMPUTED.  The large arrays of the
// computation are asked for here, and their shortage ends the run the same way.
#pragma once

#include <cstddef>
#include <cstdint>

void* alloc_block(std::size_t bytes);   // null when no memory is left
void* alloc_zeroed(std::size_t bytes);  // alloc_block filled with zero bytes
void free_block(void* block);
// Both end the run (STATUS_NOT_COMPUTED) with the memory message instead of returning null.
double* alloc_doubles(std::size_t count);
std::int64_t* alloc_integers(std::size_t count);
// The memory message through the listing-text channel, then the end of the run.
[[noreturn]] void out_of_memory();
