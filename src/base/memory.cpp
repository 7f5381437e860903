// memory.cpp - memory blocks of the computation, the figures of what is
// left, and the memory message.
#include "base/memory.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include "base/messages.h"
#include "base/run_state.h"

void* alloc_block(std::size_t bytes) { return std::malloc(bytes == 0 ? 1 : bytes); }

void* alloc_zeroed(std::size_t bytes) {
  void* block = alloc_block(bytes);
  if (block != nullptr) std::memset(block, 0, bytes);
  return block;
}

void free_block(void* block) { std::free(block); }

void report_out_of_memory() noexcept {
  // A literal, written by a path that allocates nothing: the memory that
  // ran out may not come back while the run ends.
  write_whole_listing_line("Unable to allocate adequate memory to run program.\n");
  note_exit_status(STATUS_NOT_COMPUTED);
}

void out_of_memory() {
  report_out_of_memory();
  end_run(STATUS_NOT_COMPUTED);
}

double* alloc_doubles(std::size_t count) {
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

namespace {

// The first two fields of /proc/self/statm, the address space and the
// resident set in pages, read into a buffer of our own: the check runs
// where memory may be short, and stdio would want some.
bool read_statm(std::uint64_t& sizePages, std::uint64_t& residentPages) {
  const int descriptor = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) return false;
  char text[160];
  ssize_t length;
  do length = ::read(descriptor, text, sizeof text - 1);
  while (length < 0 && errno == EINTR);
  ::close(descriptor);
  if (length <= 0) return false;
  text[length] = '\0';
  std::uint64_t fields[2] = {0, 0};
  const char* c = text;
  for (std::uint64_t& field : fields) {
    while (*c == ' ') ++c;
    if (*c < '0' || *c > '9') return false;
    for (; *c >= '0' && *c <= '9'; ++c) {
      field = saturating_sum(saturating_product(field, 10), static_cast<std::uint64_t>(*c - '0'));
    }
  }
  sizePages = fields[0];
  residentPages = fields[1];
  return true;
}

}  // namespace

std::uint64_t saturating_product(std::uint64_t count, std::uint64_t size) {
  if (count != 0 && size > UINT64_MAX / count) return UINT64_MAX;
  return count * size;
}

std::uint64_t saturating_sum(std::uint64_t a, std::uint64_t b) { return a > UINT64_MAX - b ? UINT64_MAX : a + b; }

MemoryFigures current_memory_figures() noexcept {
  MemoryFigures figures;
  rlimit limit{};
  if (::getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
    figures.addressLimit = static_cast<std::uint64_t>(limit.rlim_cur);
  }
  const long page = ::sysconf(_SC_PAGESIZE);
  if (page <= 0) return figures;
  const long physicalPages = ::sysconf(_SC_PHYS_PAGES);
  if (physicalPages > 0) {
    figures.physical = saturating_product(static_cast<std::uint64_t>(physicalPages), static_cast<std::uint64_t>(page));
  }
  std::uint64_t sizePages = 0, residentPages = 0;
  if (read_statm(sizePages, residentPages)) {
    figures.addressInUse = saturating_product(sizePages, static_cast<std::uint64_t>(page));
    figures.resident = saturating_product(residentPages, static_cast<std::uint64_t>(page));
  }
  return figures;
}

bool memory_suffices(std::uint64_t bytes, const MemoryFigures& figures) {
  if (figures.addressLimit != NO_MEMORY_LIMIT) {
    if (figures.addressInUse >= figures.addressLimit || bytes > figures.addressLimit - figures.addressInUse) {
      return false;
    }
  }
  if (figures.physical != 0) {
    if (figures.resident >= figures.physical || bytes > figures.physical - figures.resident) return false;
  }
  return true;
}
