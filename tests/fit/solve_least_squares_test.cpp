// solve_least_squares_test.cpp - the finite-difference entry at sizes and
// counts beyond 16 bits: a fit of 40 000 observations against its closed-form
// solution, and a fit whose evaluation number runs past 32767.
#include "fit/solve_least_squares.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "engine_test_support.h"
#include "fit/engine_codes.h"

namespace {

using engine_test::agreeing_digits;
using engine_test::EngineFit;
using engine_test::prepare_fit;
using engine_test::run_fit;

// A quadratic in t with small uniform noise from a fixed linear congruential
// sequence, so that the data are the same on every machine.
struct QuadraticData {
  std::vector<double> t;
  std::vector<double> y;
};

QuadraticData quadratic_data(int n) {
  QuadraticData data;
  std::uint32_t state = 12345;
  for (int i = 0; i < n; ++i) {
    state = state * 1664525u + 1013904223u;
    const double noise = 0.05 * (static_cast<double>(state) / 4294967296.0 - 0.5);
    const double t = -1.0 + 2.0 * i / (n - 1);
    data.t.push_back(t);
    data.y.push_back(2.0 - 1.5 * t + 0.75 * t * t + noise);
  }
  return data;
}

// The least-squares solution of the quadratic by the normal equations,
// summed and solved in long double, with its standard errors
// sqrt(s^2 (X^T X)^-1_kk), s^2 = SSR / (N - 3).
struct ClosedForm {
  long double b[3];
  long double standardError[3];
};

ClosedForm closed_form(const QuadraticData& data) {
  const int n = static_cast<int>(data.t.size());
  long double a[3][3] = {};
  long double rhs[3] = {};
  for (int i = 0; i < n; ++i) {
    const long double row[3] = {1.0L, data.t[i], static_cast<long double>(data.t[i]) * data.t[i]};
    for (int j = 0; j < 3; ++j) {
      rhs[j] += row[j] * data.y[i];
      for (int k = 0; k < 3; ++k) a[j][k] += row[j] * row[k];
    }
  }
  // Gauss-Jordan on [A | rhs | I]: the solution and the inverse together.
  long double m[3][7] = {};
  for (int j = 0; j < 3; ++j) {
    for (int k = 0; k < 3; ++k) m[j][k] = a[j][k];
    m[j][3] = rhs[j];
    m[j][4 + j] = 1.0L;
  }
  for (int k = 0; k < 3; ++k) {
    int pivot = k;
    for (int j = k + 1; j < 3; ++j) {
      if (std::fabs(m[j][k]) > std::fabs(m[pivot][k])) pivot = j;
    }
    for (int c = 0; c < 7; ++c) std::swap(m[k][c], m[pivot][c]);
    const long double diagonal = m[k][k];
    for (int c = 0; c < 7; ++c) m[k][c] /= diagonal;
    for (int j = 0; j < 3; ++j) {
      if (j == k) continue;
      const long double f = m[j][k];
      for (int c = 0; c < 7; ++c) m[j][c] -= f * m[k][c];
    }
  }
  ClosedForm solution;
  for (int j = 0; j < 3; ++j) solution.b[j] = m[j][3];
  long double ssr = 0.0L;
  for (int i = 0; i < n; ++i) {
    const long double t = data.t[i];
    const long double r = solution.b[0] + solution.b[1] * t + solution.b[2] * t * t - data.y[i];
    ssr += r * r;
  }
  const long double s2 = ssr / (n - 3);
  for (int j = 0; j < 3; ++j) solution.standardError[j] = std::sqrt(s2 * m[j][4 + j]);
  return solution;
}

TEST(SolveLeastSquares, FitsMoreObservationsThanSixteenBitSubscriptsReach) {
  const int n = 40000;
  const int p = 3;
  // J begins after D and R and ends V: far beyond 32767 here.
  const long long lastJacobianEntry = 94 + 2LL * n + p * (3 * p + 31) / 2 + p + n + 1LL * n * p - 1;
  ASSERT_GT(lastJacobianEntry, INT16_MAX);

  const QuadraticData data = quadratic_data(n);
  EngineFit fit = prepare_fit(n, {1.0, 1.0, 1.0});
  run_fit(fit, [&](const double* b, double* r) {
    for (int i = 0; i < n; ++i) r[i] = b[0] + b[1] * data.t[i] + b[2] * data.t[i] * data.t[i] - data.y[i];
    return true;
  });
  ASSERT_GE(fit.code(), 3);
  ASSERT_LE(fit.code(), 6);
  EXPECT_EQ(fit.iv()(ivSeenN), n);
  EXPECT_EQ(fit.iv()(ivJacobian) + 1LL * n * p - 1, lastJacobianEntry);

  // A linear model's forward differences are exact but for rounding: the
  // estimates agree to far more digits than a listing prints.
  const ClosedForm want = closed_form(data);
  for (int k = 0; k < p; ++k) {
    SCOPED_TRACE(k);
    EXPECT_GE(agreeing_digits(fit.x[k], static_cast<double>(want.b[k])), 10.0);
    EXPECT_GE(agreeing_digits(fit.standardError(k), static_cast<double>(want.standardError[k])), 7.0);
  }
}

// The residual routine can be computed only within a unit of the last point
// it was computed at: every step is held short, and the fit creeps along
// 1 + 1/b towards b = infinity for as long as the limits allow.
TEST(SolveLeastSquares, CountsEvaluationsPastSixteenBits) {
  EngineFit fit = prepare_fit(1, {1.0});
  const std::int64_t limit = 40000;
  fit.iv()(ivEvaluationLimit) = limit;
  fit.iv()(ivIterationLimit) = 100000;
  fit.iv()(ivCovarianceRequest) = 0;
  double last = 1.0;
  std::int64_t highest = 0;
  bool countedByOne = true;
  solve_least_squares(
      1, 1, fit.x.data(),
      [&](std::int64_t, std::int64_t, double* b, std::int64_t& nf, double* r) {
        // A difference step repeats the number of the best point; a new
        // evaluation comes with the next number.
        if (nf > highest) {
          countedByOne = countedByOne && nf == highest + 1;
          highest = nf;
        }
        if (std::fabs(b[0] - last) > 1.0) {
          nf = 0;
          return;
        }
        last = b[0];
        r[0] = 1.0 + 1.0 / b[0];
      },
      fit.ivStore.data(), fit.vStore.data());
  EXPECT_EQ(return_code(fit.iv()), EngineCode::EvaluationLimit);
  EXPECT_EQ(fit.iv()(ivEvaluations), limit);
  EXPECT_EQ(highest, limit);
  EXPECT_TRUE(countedByOne);
  // Down from (1 + 1/1)^2 at the start, towards the infimum 1.
  EXPECT_LT(fit.sumOfSquares(), 4.0);
  EXPECT_GT(fit.sumOfSquares(), 1.0);
}

}  // namespace
