// computation_test.cpp - what the arrays of a fit take, as the computation
// checks it before it asks for them.
#include "app/computation.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace {

TEST(Computation, FitBytesFollowTheArraysItAsksFor) {
  // Doubles: predicted, observed and scratch values (3N), the covariance
  // matrix (P^2) and V, 93 + N (P + 3) + P (3P + 33) / 2 entries; then IV,
  // 60 + P entries.
  const std::uint64_t iv = sizeof(*computation.iv);
  struct Case {
    std::int64_t n;
    int p;
    std::uint64_t bytes;
  } cases[] = {
      // 3000 + 9 + (93 + 6000 + 63) = 9165 doubles, 63 IV entries.
      {1000, 3, 9165 * 8 + 63 * iv},
      // 30 + 625 + (93 + 280 + 1350) = 2378 doubles, 85 IV entries.
      {10, 25, 2378 * 8 + 85 * iv},
      // 300 000 000 + 1 + (93 + 400 000 000 + 18) doubles, 61 IV entries.
      {100000000, 1, 700000112ull * 8 + 61 * iv},
      {0, 0, 93 * 8 + 60 * iv},
  };
  for (const Case& c : cases) EXPECT_EQ(fit_bytes_needed(c.n, c.p), c.bytes) << c.n << " " << c.p;
}

TEST(Computation, FitBytesOfAnImpossibleCountSaturate) {
  EXPECT_EQ(fit_bytes_needed(std::numeric_limits<std::int64_t>::max(), 25), UINT64_MAX);
}

}  // namespace
