// covariance_test.cpp - the covariance of the estimates against (J^T J)^-1 s^2.
#include "fit/engine_start.h"
#include "fit/covariance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "engine_test_support.h"
#include "fit/linear_algebra.h"

namespace {

using engine_test::dense_inverse;
using engine_test::dense_solve;
using engine_test::EngineFit;
using engine_test::run_engine_fit;

// The arrays compute_covariance reads, laid out by hand.
struct CovarianceCall {
  std::vector<std::int64_t> ivStore = std::vector<std::int64_t>(70, 0);
  std::vector<double> vStore = std::vector<double>(200, 0.0);
  IntegerArray iv{ivStore.data()};
  RealArray v{vStore.data()};
  std::vector<double> j;
  std::vector<double> r;
  int n;
  int p;

  // The residuals stay 0 and F is given separately, so the variance s^2 in these tests comes from
  // F alone. The IV entries set to 100 and above are subscripts into V where each area starts. The
  // gaps leave room for the small cases here, such as the three entries of a packed 2 x 2
  // triangle, so a larger P or N needs a new layout.
  CovarianceCall(std::vector<double> jacobian, int rows, int columns, double f)
      : j(std::move(jacobian)), r(rows, 0.0), n(rows), p(columns) {
    set_defaults(iv, v);
    iv(ivCovarianceRequest) = -3;
    iv(ivLmState) = -1;  // J unfactored
    iv(ivPhase) = 0;
    iv(ivRDiagonal) = 100;
    iv(ivQtResiduals) = 110;
    iv(ivHessian) = 120;
    iv(ivWork) = 130;
    iv(ivLower) = 160;
    v(vF) = f;
  }
  // The code is 4 after the call whether or not a matrix was made. Only IV(ivCovarianceResult)
  // tells: a positive value is its subscript in V, while 0 or -1 means there is none.
  void run() {
    int code = 0;
    compute_covariance(code, nullptr, iv, j.data(), n, n, p, r.data(), v, nullptr);
    EXPECT_EQ(code, 4);
  }
  // Only the lower triangle is stored, row by row, so the indices are swapped until the row is the
  // larger. Entry (0, 1) is read as (1, 0), one place after the start.
  double at(int i, int k) {  // parameters from 0
    if (i < k) std::swap(i, k);
    return v(iv(ivCovarianceResult) + packed_index(i + 1, k + 1));
  }
};

// In the pivoted case det(J^T J) = 2 * 50 - 5 * 5 = 75, so the matrix is 3 / 75 * [50 -5; -5 2].
// The variances 2.0 and 0.08 differ, so a result left in pivot order would show up as swapped.
// With N = P the degrees of freedom N - P would be 0, and 1 is used in their place.
TEST(ComputeCovariance, ScalesTheInverseInParameterOrder) {
  const struct {
    const char* what;
    std::vector<double> j;  // by columns
    int n;
    double f;
    std::vector<double> want;  // 2 x 2, row-major
  } cases[] = {
      // Columns of norms sqrt(2) < sqrt(50): the factorisation pivots.
      // s^2 = F / (1/2 (3 - 2)) = 3; J^T J = [2 5; 5 50].
      {"pivoted", {1, 0, 1, 0, 5, 5}, 3, 1.5, {2.0, -0.2, -0.2, 0.08}},
      // N = P: s^2 = 2F; J^T J = [5 3; 3 9].
      {"N equal to P", {2, 1, 0, 3}, 2, 0.7, {1.4 * 9 / 36, -1.4 * 3 / 36, -1.4 * 3 / 36,
                                              1.4 * 5 / 36}},
  };
  for (const auto& c : cases) {
    CovarianceCall call(c.j, c.n, 2, c.f);
    call.run();
    // 160 is the start of the area given for the lower triangle, so the covariance takes the place
    // of that factor.
    ASSERT_EQ(call.iv(ivCovarianceResult), 160) << c.what;
    for (int i = 0; i < 2; ++i) {
      for (int k = 0; k < 2; ++k) EXPECT_NEAR(call.at(i, k), c.want[i * 2 + k], 1e-15) << c.what;
    }
    EXPECT_LT(call.iv(ivHessian), 0) << "H was used as scratch";
  }
}

TEST(ComputeCovariance, RankDeficiencyAndNoRequestGiveNoMatrix) {
  CovarianceCall deficient({1, 2, 3, 0, 0, 0}, 3, 2, 1.0);
  deficient.run();
  EXPECT_EQ(deficient.iv(ivCovarianceResult), -1);

  // This Jacobian is the full-rank one of the pivoted case, so the request of 0 is the only reason
  // for the missing matrix.
  CovarianceCall none({1, 0, 1, 0, 5, 5}, 3, 2, 1.0);
  none.iv(ivCovarianceRequest) = 0;
  none.run();
  EXPECT_EQ(none.iv(ivCovarianceResult), 0);
}

// y = b1 + b2 t + b3 t^2 observed with noise at t = 0..9.
const std::vector<double> kT = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
// The residual functions below loop to a literal 10, so both vectors must keep ten entries.
const std::vector<double> kY = {1.1, 2.8, 4.9, 6.2, 7.1, 7.9, 8.1, 8.8, 8.4, 8.6};

// The reference comes from the normal equations and the test's own elimination solver, so it
// shares no code with the engine.
TEST(LinearModel, EstimatesAndCovarianceMatchTheClosedForm) {
  const int n = 10;
  const int p = 3;
  std::vector<double> xtx(p * p, 0.0), xty(p, 0.0);
  for (int i = 0; i < n; ++i) {
    const double row[3] = {1.0, kT[i], kT[i] * kT[i]};
    for (int a = 0; a < p; ++a) {
      xty[a] += row[a] * kY[i];
      for (int b = 0; b < p; ++b) xtx[a * p + b] += row[a] * row[b];
    }
  }
  const std::vector<double> beta = dense_solve(xtx, xty);
  double rss = 0;
  for (int i = 0; i < n; ++i) {
    const double e = beta[0] + beta[1] * kT[i] + beta[2] * kT[i] * kT[i] - kY[i];
    rss += e * e;
  }
  const std::vector<double> inverse = dense_inverse(xtx, p);

  EngineFit fit = run_engine_fit(n, {0.0, 0.0, 0.0}, [](const double* b, double* r) {
    for (int i = 0; i < 10; ++i) r[i] = b[0] + b[1] * kT[i] + b[2] * kT[i] * kT[i] - kY[i];
    return true;
  });
  // Codes 3 to 6 are parameter, relative function, both and absolute function convergence.
  // Singular (7) and false (8) convergence would fail here.
  const int code = fit.code();
  EXPECT_GE(code, 3);
  EXPECT_LE(code, 6);
  EXPECT_NEAR(fit.sumOfSquares(), rss, 1e-10 * rss);
  // The sum of squares is flat at its minimum, so a small error in the estimates changes it only
  // to second order. That is why it can be held to a tighter tolerance than they are.
  for (int a = 0; a < p; ++a) EXPECT_NEAR(fit.x[a], beta[a], 1e-7 * std::fabs(beta[a])) << a;
  // This has to stop the test on failure, because covariance() uses the value as a subscript into
  // V, and 0 or -1 would read before the array.
  ASSERT_GT(fit.iv()(ivCovarianceResult), 0);
  const double s2 = rss / (n - p);
  for (int a = 0; a < p; ++a) {
    for (int b = 0; b < p; ++b) {
      const double want = s2 * inverse[a * p + b];
      EXPECT_NEAR(fit.covariance(a, b), want, 1e-6 * std::fabs(want)) << a << "," << b;
    }
  }
}

TEST(LinearModel, UnusedParameterOrNoRequestLeavesNoCovariance) {
  // An unused parameter: with exact data the fit ends on absolute function
  // convergence and the factorisation finds the zero column; with noisy
  // data it ends on singular convergence, which computes no covariance.
  const struct {
    bool exact;
    int code;
    int covariance;
  } cases[] = {{true, 6, -1}, {false, 7, 0}};
  for (const auto& c : cases) {
    const bool exact = c.exact;
    EngineFit unused = run_engine_fit(10, {0.5, 0.5, 0.5}, [exact](const double* b, double* r) {
      for (int i = 0; i < 10; ++i) {
        // The factor 0.0 keeps b[2] in the formula but makes the residuals independent of it, so
        // its Jacobian column is zero.
        r[i] = b[0] + b[1] * kT[i] + 0.0 * b[2] - (exact ? 1.0 + 2.0 * kT[i] : kY[i]);
      }
      return true;
    });
    EXPECT_EQ(unused.code(), c.code) << exact;
    EXPECT_EQ(unused.iv()(ivCovarianceResult), c.covariance) << exact;
  }

  // The fit is prepared and run in two steps because the request must change after the defaults
  // are stored and before the engine starts.
  EngineFit noRequest = engine_test::prepare_fit(10, {1.0, 1.0});
  noRequest.iv()(ivCovarianceRequest) = 0;
  engine_test::run_fit(noRequest, [](const double* b, double* r) {
    for (int i = 0; i < 10; ++i) r[i] = b[0] + b[1] * kT[i] - kY[i];
    return true;
  });
  EXPECT_GE(noRequest.code(), 3);
  EXPECT_LE(noRequest.code(), 6);
  EXPECT_EQ(noRequest.iv()(ivCovarianceResult), 0);
}

}  // namespace
