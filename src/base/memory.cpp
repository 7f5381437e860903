// memory.cpp - memory blocks of the computation.
#include "base/memory.h"

#include <cstdlib>
#include <cstring>
#include <limits>

#include "base/messages.h"
#include "base/run_state.h"

// Hands out heap blocks under two failure rules: the untyped calls return null, the typed array
// calls end the run through out_of_memory, and a 0-byte request becomes 1 byte so that null means
// failure alone.
void* alloc_block(std::size_t bytes) { return std::malloc(bytes == 0 ? 1 : bytes); }

void* alloc_zeroed(std::size_t bytes) {
  void* block = alloc_block(bytes);
  if (block != nullptr) std::memset(block, 0, bytes);
  return block;
}

void free_block(void* block) { std::free(block); }

void out_of_memory() {
  write_listing_text("Unable to allocate adequate memory to run program.\n");
  end_run(STATUS_NOT_COMPUTED);
}

double* alloc_doubles(std::size_t count) {
  // With a 64-bit size_t, a count of 2^61 would wrap the product below to 0 and yield a one-byte
  // block.
  if (count > std::numeric_limits<std::size_t>::max() / sizeof(double)) out_of_memory();
  void* block = alloc_block(count * sizeof(double));
  if (block == nullptr) out_of_memory();
  return static_cast<double*>(block);
}

std::int64_t* alloc_integers(std::size_t count) {
  if (count > std::numeric_limits<std::size_t>::max() / sizeof(std::int64_t)) out_of_memory();
  void* block = alloc_block(count * sizeof(std::int64_t));
  if (block == nullptr) out_of_memory();
  return static_cast<std::int64_t*>(block);
}
