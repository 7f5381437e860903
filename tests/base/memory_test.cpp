// memory_test.cpp - the arrays of the computation, and the end of a run
// that cannot have them.
#include "base/memory.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <limits>

#include "base/run_state.h"
#include "platform/console.h"

namespace {

// A count whose bytes do not fit in a size_t can never be had.
template <typename Allocate>
void expect_not_computed(Allocate allocate) {
  reset_run_state();
  std::string screen;
  set_screen_capture(&screen);
  int status = -1;
  try {
    allocate();
  } catch (const RunEnd& end) {
    status = end.exitCode;
  }
  set_screen_capture(nullptr);
  EXPECT_EQ(status, STATUS_NOT_COMPUTED);
  EXPECT_EQ(screen, "Unable to allocate adequate memory to run program.\n");
}

TEST(Memory, ArraysThatCannotBeHadEndTheRunAsNotComputed) {
  const std::size_t most = std::numeric_limits<std::size_t>::max();
  expect_not_computed([&] { alloc_doubles(most / sizeof(double) + 1); });
  expect_not_computed([&] { alloc_integers(most / sizeof(std::int64_t) + 1); });
}

TEST(Memory, ArraysThatCanBeHadAreWritable) {
  double* values = alloc_doubles(3);
  std::int64_t* integers = alloc_integers(0);
  ASSERT_NE(values, nullptr);
  ASSERT_NE(integers, nullptr);
  values[2] = 1.5;
  EXPECT_EQ(values[2], 1.5);
  free_block(values);
  free_block(integers);
}

TEST(Memory, SufficesWithinBothTheAddressSpaceLimitAndThePhysicalMemory) {
  constexpr std::uint64_t MB = 1 << 20;
  struct Case {
    const char* name;
    MemoryFigures figures;
    std::uint64_t bytes;
    bool suffices;
  } cases[] = {
      {"no figures at all", {}, UINT64_MAX, true},
      {"all that is left under the limit", {100 * MB, 40 * MB, 0, 0}, 60 * MB, true},
      {"a byte more than is left under the limit", {100 * MB, 40 * MB, 0, 0}, 60 * MB + 1, false},
      {"a limit used up already", {100 * MB, 100 * MB, 0, 0}, 0, false},
      {"all of the physical memory beside what is resident", {NO_MEMORY_LIMIT, 0, 1024 * MB, 24 * MB}, 1000 * MB,
       true},
      {"a byte more than the physical memory holds", {NO_MEMORY_LIMIT, 0, 1024 * MB, 24 * MB}, 1000 * MB + 1, false},
      {"both, the physical memory the smaller", {4096 * MB, 10 * MB, 1024 * MB, 10 * MB}, 2000 * MB, false},
      {"both, the limit the smaller", {512 * MB, 10 * MB, 1024 * MB, 10 * MB}, 600 * MB, false},
  };
  for (const Case& c : cases) EXPECT_EQ(memory_suffices(c.bytes, c.figures), c.suffices) << c.name;
}

TEST(Memory, SaturatingArithmeticStopsAtTheTop) {
  EXPECT_EQ(saturating_product(3, 7), 21u);
  EXPECT_EQ(saturating_product(0, UINT64_MAX), 0u);
  EXPECT_EQ(saturating_product(UINT64_MAX / 2 + 1, 2), UINT64_MAX);
  EXPECT_EQ(saturating_sum(UINT64_MAX - 1, 1), UINT64_MAX);
  EXPECT_EQ(saturating_sum(UINT64_MAX, 1), UINT64_MAX);
}

// In a child of its own, under an address-space limit 256 MiB above what it
// uses: the figures must show that limit, and 128 MiB more must fit under
// it while 512 MiB must not.  The child reports through its exit status.
TEST(Memory, FiguresOfThisProcessShowItsAddressSpaceLimit) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const MemoryFigures before = current_memory_figures();
    const std::uint64_t limit = before.addressInUse + (256ull << 20);
    const rlimit wanted{static_cast<rlim_t>(limit), static_cast<rlim_t>(limit)};
    if (before.addressInUse == 0 || ::setrlimit(RLIMIT_AS, &wanted) != 0) ::_exit(10);
    const MemoryFigures f = current_memory_figures();
    int failures = 0;
    if (f.addressLimit != limit) failures |= 1;
    if (f.physical == 0 || f.resident == 0 || f.resident > f.addressInUse) failures |= 2;
    if (!memory_suffices(128ull << 20, f)) failures |= 4;
    if (memory_suffices(512ull << 20, f)) failures |= 8;
    ::_exit(failures);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: limit, 2: physical or resident, 4: 128 MiB refused, 8: 512 MiB "
                                       "allowed, 10: no figures or no limit";
}

}  // namespace
