// deviation_sums_test.cpp - compensated sums and the two-pass spread of
// series whose mean is large against their spread.
//
// The series are y_i = 1E+8 + k_i / 1024 with small integers k_i: every
// value is a double exactly, so their exact mean and sums of squared
// deviations follow from integer sums of the k_i alone:
//   S_yy = (n sum(k^2) - sum(k)^2) / (n 1024^2),
//   S_xy = (n sum(x k) - sum(x) sum(k)) / (n 1024)  for x_i = i.
#include "report/deviation_sums.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace {

constexpr double kOffset = 1e8;
constexpr double kStep = 1.0 / 1024.0;

// k_i of a fixed scramble in [-306, 306].
std::int64_t scrambled(std::int64_t i) { return (i * 7919) % 613 - 306; }

struct Exact {
  double mean;
  double squares;
};

Exact exact_spread(const std::vector<std::int64_t>& k) {
  const std::int64_t n = static_cast<std::int64_t>(k.size());
  std::int64_t sum = 0, sumSquares = 0;
  for (std::int64_t v : k) {
    sum += v;
    sumSquares += v * v;
  }
  const std::int64_t numerator = n * sumSquares - sum * sum;  // exact; well below 2^53 here
  return {kOffset + static_cast<double>(sum) / static_cast<double>(n * 1024),
          static_cast<double>(numerator) / (static_cast<double>(n) * 1024.0 * 1024.0)};
}

TEST(CompensatedSum, IsTheExactSumRoundedOnce) {
  struct Case {
    const char* name;
    std::vector<double> terms;
    double sum;  // the exact sum of the doubles, rounded once
  } cases[] = {
      // Added one by one without compensation the 1 is lost: 0.
      {"a small term between two large ones", {1e16, 1.0, -1e16}, 1.0},
      // Ten times the double 0.1 is 1 + 5.55e-17, which rounds to 1; added
      // one by one it comes to 0.9999999999999999.
      {"ten tenths", std::vector<double>(10, 0.1), 1.0},
      {"nothing", {}, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CompensatedSum sum;
    for (double t : c.terms) sum.add(t);
    EXPECT_EQ(sum.value(), c.sum);
  }
  CompensatedSum overflowed;
  overflowed.add(std::numeric_limits<double>::max());
  overflowed.add(std::numeric_limits<double>::max());
  EXPECT_EQ(overflowed.value(), std::numeric_limits<double>::infinity());
}

TEST(Spread, OfLargeValuesWithASmallSpreadIsExact) {
  struct Case {
    const char* name;
    std::int64_t count;
  } cases[] = {{"one value", 1}, {"two values", 2}, {"a thousand values", 1000}, {"a hundred thousand", 100000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::int64_t> k;
    std::vector<double> y;
    for (std::int64_t i = 1; i <= c.count; ++i) {
      k.push_back(scrambled(i));
      y.push_back(kOffset + static_cast<double>(k.back()) * kStep);
    }
    const Exact exact = exact_spread(k);
    const Spread s = spread_of(y.data(), y.size());
    EXPECT_NEAR(s.mean, exact.mean, 2 * std::ldexp(1.0, -26)) << "within 2 ulps of 1E+8";
    EXPECT_NEAR(s.squares, exact.squares, 1e-12 * exact.squares + 1e-300);
  }
}

TEST(Spread, TakesEveryStrideThValue) {
  // Rows of (i, 1E+8 + k_i / 1024): the second column alone.
  std::vector<std::int64_t> k;
  std::vector<double> rows;
  for (std::int64_t i = 1; i <= 500; ++i) {
    k.push_back(scrambled(i));
    rows.push_back(static_cast<double>(i));
    rows.push_back(kOffset + static_cast<double>(k.back()) * kStep);
  }
  const Exact exact = exact_spread(k);
  const Spread s = spread_of(rows.data() + 1, k.size(), 2);
  EXPECT_NEAR(s.squares, exact.squares, 1e-12 * exact.squares);
  // x = 1..500: mean 250.5, squares n (n^2 - 1) / 12.
  const Spread x = spread_of(rows.data(), k.size(), 2);
  EXPECT_EQ(x.mean, 250.5);
  EXPECT_NEAR(x.squares, 500.0 * (500.0 * 500.0 - 1.0) / 12.0, 1e-6);
}

TEST(Spread, OfNothingAndOfInfiniteValues) {
  const Spread none = spread_of(nullptr, 0);
  EXPECT_EQ(none.mean, 0.0);
  EXPECT_EQ(none.squares, 0.0);
  const double inf = std::numeric_limits<double>::infinity();
  const std::vector<double> values = {1.0, inf, 2.0};
  EXPECT_EQ(spread_of(values.data(), values.size()).mean, inf);
  const std::vector<double> equal = {0.7, 0.7, 0.7};
  EXPECT_GE(spread_of(equal.data(), equal.size()).squares, 0.0);
}

TEST(JointSpread, ProductsOfDeviationsAreExact) {
  const std::int64_t n = 1000;
  std::vector<double> x, y;
  std::int64_t sumX = 0, sumK = 0, sumXK = 0, sumXX = 0;
  std::vector<std::int64_t> k;
  for (std::int64_t i = 1; i <= n; ++i) {
    // A trend of about 1 over the series, and the scramble as noise.
    const std::int64_t ki = (i * 1024) / 1000 + scrambled(i) / 6;
    k.push_back(ki);
    x.push_back(static_cast<double>(i));
    y.push_back(kOffset + static_cast<double>(ki) * kStep);
    sumX += i;
    sumK += ki;
    sumXK += i * ki;
    sumXX += i * i;
  }
  const double sxy = static_cast<double>(n * sumXK - sumX * sumK) / (static_cast<double>(n) * 1024.0);
  const double sxx = static_cast<double>(n * sumXX - sumX * sumX) / static_cast<double>(n);
  const JointSpread s = joint_spread_of(x.data(), y.data(), x.size());
  const Exact exactY = exact_spread(k);
  EXPECT_NEAR(s.products, sxy, 1e-12 * std::fabs(sxy));
  EXPECT_NEAR(s.x.squares, sxx, 1e-12 * sxx);
  EXPECT_NEAR(s.y.squares, exactY.squares, 1e-12 * exactY.squares);
  EXPECT_EQ(s.x.mean, 500.5);
  EXPECT_NEAR(s.y.mean, exactY.mean, 2 * std::ldexp(1.0, -26));
}

}  // namespace
