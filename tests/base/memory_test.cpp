// memory_test.cpp - the arrays of the computation, and the end of a run
// that cannot have them.
#include "base/memory.h"

#include <gtest/gtest.h>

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

}  // namespace
