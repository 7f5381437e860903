// distribution_tails_test.cpp - the accurate t and F tails and t quantiles
// against values computed with mpmath at 50 digits, and against the closed
// forms of one and two degrees of freedom.
#include "functions/distribution_tails.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

struct TailCase {
  double x;        // t, or the upper tail q for a quantile
  int freedom;
  double expected;
};

struct FTailCase {
  double f;
  int d1, d2;
  double expected;
};

#include "functions/distribution_references.inc"

// Relative error, with values below 1e-300 compared absolutely.
double relative_error(double got, double expected) {
  return std::fabs(got - expected) / std::fmax(std::fabs(expected), 1e-300);
}

TEST(DistributionTails, StudentTailsAgreeWithMpmathToTwelveDigits) {
  for (const TailCase& c : T_UPPER_CASES) {
    EXPECT_LT(relative_error(t_upper_tail(c.x, c.freedom), c.expected), 1e-12) << c.x << " on " << c.freedom;
  }
}

TEST(DistributionTails, FTailsAgreeWithMpmathToTwelveDigits) {
  for (const FTailCase& c : F_UPPER_CASES) {
    EXPECT_LT(relative_error(f_upper_tail(c.f, c.d1, c.d2), c.expected), 1e-12)
        << c.f << " on " << c.d1 << ", " << c.d2;
  }
}

TEST(DistributionTails, StudentQuantilesAgreeWithMpmathToTwelveDigits) {
  for (const TailCase& c : T_QUANTILE_CASES) {
    EXPECT_LT(relative_error(t_quantile_upper(c.x, c.freedom), c.expected), 1e-12) << c.x << " on " << c.freedom;
    // The lower tail is the mirror image (where 1 - q keeps the digits of q).
    if (c.x >= 1e-3) {
      EXPECT_LT(relative_error(t_quantile_upper(1.0 - c.x, c.freedom), -c.expected), 1e-12) << c.x;
    }
  }
}

// One degree of freedom is the Cauchy distribution (t = cot(pi q), free of
// the rounding of tan near its pole), two have the closed
// form t = (1 - 2q) / sqrt(2 q (1 - q)); with one numerator degree of
// freedom F is the square of t.
TEST(DistributionTails, ClosedFormsOfFewDegreesOfFreedom) {
  for (double q : {0.4, 0.2, 0.05, 0.025, 1e-3, 1e-6}) {
    EXPECT_LT(relative_error(t_quantile_upper(q, 1), 1.0 / std::tan(M_PI * q)), 1e-12) << q;
    EXPECT_LT(relative_error(t_quantile_upper(q, 2), (1 - 2 * q) / std::sqrt(2 * q * (1 - q))), 1e-12) << q;
  }
  for (double t : {0.3, 1.0, 4.0, 50.0}) {
    EXPECT_LT(relative_error(t_upper_tail(t, 1), 0.5 - std::atan(t) / M_PI), 1e-12) << t;
    for (int v : {1, 7, 25}) EXPECT_LT(relative_error(f_upper_tail(t * t, 1, v), t_two_sided(t, v)), 1e-12);
  }
}

TEST(DistributionTails, EdgesAndArgumentsOutsideTheDomain) {
  EXPECT_EQ(t_upper_tail(0.0, 5), 0.5);
  EXPECT_EQ(t_upper_tail(INFINITY, 5), 0.0);
  EXPECT_EQ(t_upper_tail(-INFINITY, 5), 1.0);
  EXPECT_EQ(f_upper_tail(0.0, 2, 5), 1.0);
  EXPECT_EQ(t_quantile_upper(0.5, 3), 0.0);
  EXPECT_TRUE(std::isinf(t_quantile_upper(0.0, 3)));
  EXPECT_TRUE(std::isnan(t_quantile_upper(1.5, 3)));
  EXPECT_TRUE(std::isnan(t_upper_tail(1.0, 0)));
  EXPECT_TRUE(std::isnan(regularized_beta(-1, 1, 0.5, 0.5)));
  EXPECT_EQ(regularized_beta(2, 3, 0, 1), 0.0);
  EXPECT_EQ(regularized_beta(2, 3, 1, 0), 1.0);
}

}  // namespace
