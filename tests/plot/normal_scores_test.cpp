// normal_scores_test.cpp - the expected residuals and the correlation of
// the normal probability plot, against an independent computation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "plot/plot_kinds.h"
#include "plot/plot_scores_reference.h"

namespace {

// The residuals of one fit in observation order, with the number of parameters that reduces the
// divisor of their scale.
struct ScoresCase {
  std::vector<double> residuals;
  int parameters;
};

// The cases at 1e-200 and 1e200 have squares that underflow to zero or overflow a double, so a
// scale summed from plain squares would fail here. The case with three values of -1 covers ties.
TEST(NormalScores, AgainstAnIndependentComputation) {
  const ScoresCase cases[] = {
      {{0.3, -1.2, 0.8, 2.5, -0.4, -0.9, 0.1, 1.7, -2.2, 0.6}, 2},
      {{5, 1, 4, 2, 3}, 1},
      {{1e-200, -3e-200, 2e-200, 7e-200}, 2},
      {{1e200, -3e200, 2e200, 7e200, -1e200}, 3},
      {{-1, -1, -1, 3}, 1},
      {{0.5, 0.25}, 2},  // no more observations than parameters
  };
  for (const ScoresCase& c : cases) {
    const int n = static_cast<int>(c.residuals.size());
    const NormalScores scores = normal_scores(c.residuals.data(), n, c.parameters);
    std::vector<double> sorted = c.residuals;
    std::sort(sorted.begin(), sorted.end());
    // Sorting only rearranges the values, so they must match exactly, without a tolerance.
    ASSERT_EQ(scores.actual, sorted);
    const double s = reference_residual_scale(c.residuals, c.parameters);
    ASSERT_EQ(scores.expected.size(), c.residuals.size());
    for (int i = 0; i < n; ++i) {
      // The smallest residual has rank 1, hence i + 1. With n = 5 the middle one, i = 2, gets
      // 2.625 / 5.25 = 0.5 and so an expected residual of 0.
      const double z = reference_normal_quantile((i + 1 - 0.375) / (n + 0.25));
      // The tolerance grows with s because the cases span 400 powers of ten; a fixed 1e-9 would
      // accept anything at 1e-200.
      EXPECT_NEAR(scores.expected[static_cast<std::size_t>(i)], z * s, 1e-9 * s);
    }
    EXPECT_NEAR(scores.correlation, reference_normal_correlation(c.residuals), 1e-12);
  }
}

// Ten observations: the probabilities run from 0.625 / 10.25 to 9.625 / 10.25,
// so the expected residuals from about -1.55 s to 1.55 s.
TEST(NormalScores, TenObservations) {
  const std::vector<double> r = {1, -2, 3, -4, 5, -6, 7, -8, 9, -10};
  const NormalScores scores = normal_scores(r.data(), 10, 3);
  // The squares of 1 to 10 add up to 385, whatever the signs, and 10 observations less 3
  // parameters leave 7.
  const double s = std::sqrt(385.0 / 7);
  EXPECT_NEAR(scores.expected.front() / s, -1.5466, 1e-4);
  EXPECT_NEAR(scores.expected.back() / s, 1.5466, 1e-4);
}

// Without spread a correlation would be 0 / 0, and 0 is expected instead. Three times 0.1 is the
// hard case: its computed mean can differ from 0.1 in the last bit, which must not count as
// spread.
TEST(NormalScores, EqualResidualsHaveCorrelationZero) {
  const std::vector<double> cases[] = {{0.1, 0.1, 0.1}, {0, 0, 0, 0}, {-7}, {2.5, 2.5}};
  for (const std::vector<double>& r : cases) {
    const NormalScores scores = normal_scores(r.data(), static_cast<int>(r.size()), 1);
    EXPECT_EQ(scores.correlation, 0);
    EXPECT_EQ(scores.expected.size(), r.size());
  }
  const NormalScores none = normal_scores(nullptr, 0, 1);
  EXPECT_TRUE(none.actual.empty());
  EXPECT_EQ(none.correlation, 0);
}

// Residuals that are not numbers sort last and do not upset the sort.
TEST(NormalScores, ResidualsThatAreNotNumbers) {
  // NaN compares false with everything, so sorting with plain < would break the ordering std::sort
  // requires.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::vector<double> r = {nan, 2, nan, -1, 0.5, nan, 3};
  const NormalScores scores = normal_scores(r.data(), static_cast<int>(r.size()), 1);
  ASSERT_EQ(scores.actual.size(), r.size());
  EXPECT_EQ(scores.actual[0], -1);
  EXPECT_EQ(scores.actual[1], 0.5);
  EXPECT_EQ(scores.actual[3], 3);
  EXPECT_TRUE(std::isnan(scores.actual[4]) && std::isnan(scores.actual[6]));
}

}  // namespace
