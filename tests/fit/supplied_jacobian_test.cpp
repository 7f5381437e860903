// supplied_jacobian_test.cpp - the engine with a Jacobian routine of the
// caller's: it differences nothing, asks for the Jacobian only at points it
// has residuals for, reaches the certified values, and stops with code 15
// when the routine cannot compute the Jacobian.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "engine_test_support.h"
#include "fit/engine_hooks.h"
#include "nist_problems.h"

namespace {

using engine_test::agreeing_digits;
using engine_test::EngineFit;
using engine_test::prepare_fit;

// Misra1a, y = b1 (1 - exp(-b2 x)), and its derivatives in b1 and b2.
struct Misra1a {
  std::vector<std::vector<double>> residualPoints;  // every point the residuals were asked for
  std::vector<std::vector<double>> jacobianPoints;
  int failJacobianAt = -1;  // the Jacobian call (from 0) that cannot be computed; -1 none

  void run(EngineFit& fit) {
    const NistProblem& m = kMisra1a;
    const int n = static_cast<int>(m.y.size());
    solve_least_squares(
        static_cast<std::int64_t>(fit.n), static_cast<std::int64_t>(fit.p), fit.x.data(),
        [&](std::int64_t, std::int64_t, double* b, std::int64_t&, double* r) {
          residualPoints.emplace_back(b, b + 2);
          for (int i = 0; i < n; ++i) r[i] = b[0] * (1 - std::exp(-b[1] * m.x[i])) - m.y[i];
        },
        fit.ivStore.data(), fit.vStore.data(),
        [&](std::int64_t, std::int64_t, const double* b, std::int64_t& nf, double* j) {
          if (static_cast<int>(jacobianPoints.size()) == failJacobianAt) nf = 0;
          jacobianPoints.emplace_back(b, b + 2);
          for (int i = 0; i < n; ++i) {
            const double e = std::exp(-b[1] * m.x[i]);
            j[i] = 1 - e;
            j[n + i] = b[0] * m.x[i] * e;
          }
        });
  }
};

TEST(SuppliedJacobian, ReachesTheCertifiedValuesWithoutDifferences) {
  for (int start = 1; start <= 2; ++start) {
    SCOPED_TRACE("start " + std::to_string(start));
    EngineFit fit = prepare_fit(14, start == 1 ? kMisra1a.start1 : kMisra1a.start2);
    Misra1a problem;
    problem.run(fit);
    EXPECT_GE(fit.code(), 3);
    EXPECT_LE(fit.code(), 6);
    // Every residual evaluation is one the engine counts: none is a difference point.
    EXPECT_EQ(static_cast<int>(problem.residualPoints.size()), fit.iv()(ivEvaluations));
    for (const std::vector<double>& point : problem.jacobianPoints) {
      EXPECT_NE(std::find(problem.residualPoints.begin(), problem.residualPoints.end(), point),
                problem.residualPoints.end());
    }
    ASSERT_GT(fit.iv()(ivCovarianceResult), 0);
    for (int k = 0; k < 2; ++k) {
      EXPECT_GE(agreeing_digits(fit.x[static_cast<std::size_t>(k)], kMisra1a.certifiedEstimates[static_cast<std::size_t>(k)]), 8.0);
      EXPECT_GE(agreeing_digits(fit.standardError(k), kMisra1a.certifiedErrors[static_cast<std::size_t>(k)]), 6.0);
    }
  }
}

TEST(SuppliedJacobian, AJacobianThatCannotBeComputedEndsTheFit) {
  for (int failAt : {0, 2}) {
    SCOPED_TRACE("failing call " + std::to_string(failAt));
    std::vector<int> codes;
    set_engine_hooks({[&](IntegerArray iv, RealArray) { codes.push_back(iv(ivCode)); }, {}});
    EngineFit fit = prepare_fit(14, kMisra1a.start1);
    Misra1a problem;
    problem.failJacobianAt = failAt;
    problem.run(fit);
    set_engine_hooks({});
    EXPECT_EQ(fit.code(), 15);
    EXPECT_EQ(static_cast<int>(problem.jacobianPoints.size()), failAt + 1);
    ASSERT_FALSE(codes.empty());
    EXPECT_EQ(codes.back(), 15);
  }
}

}  // namespace
