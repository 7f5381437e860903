// nl2sol_nist_test.cpp - NIST StRD nonlinear regression problems from both
// starts, with the program's settings (ITERATIONS 1000, TOLERANCE 1e-15),
// against the certified estimates and standard errors.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine_test_support.h"
#include "nist_problems.h"

namespace {

using engine_test::agreeing_digits;
using engine_test::EngineFit;
using engine_test::run_engine_fit;

using Model = std::function<double(const double* b, double x)>;

// Pairs a data set with its model. Models index parameters from zero, so b[0] here is the b1 that
// a failure message prints. The problem is held by pointer, so it must outlive the table.
struct Case {
  const NistProblem* problem;
  Model model;
};

const Case kCases[] = {
    {&kMisra1a, [](const double* b, double x) { return b[0] * (1 - std::exp(-b[1] * x)); }},
    {&kDanWood, [](const double* b, double x) { return b[0] * std::pow(x, b[1]); }},
    {&kRat42, [](const double* b, double x) { return b[0] / (1 + std::exp(b[1] - b[2] * x)); }},
    {&kRat43,
     [](const double* b, double x) {
       return b[0] / std::pow(1 + std::exp(b[1] - b[2] * x), 1 / b[3]);
     }},
    {&kMGH09,
     [](const double* b, double x) {
       return b[0] * (x * x + x * b[1]) / (x * x + x * b[2] + b[3]);
     }},
    {&kEckerle4,
     [](const double* b, double x) {
       const double z = (x - b[2]) / b[1];
       return (b[0] / b[1]) * std::exp(-0.5 * z * z);
     }},
    {&kThurber,
     [](const double* b, double x) {
       // Four parameters in the numerator and three in the denominator, whose constant term is
       // fixed at 1. Were it free too, scaling both polynomials by one factor would leave the
       // model unchanged and the fit would have no unique solution.
       return (b[0] + b[1] * x + b[2] * x * x + b[3] * x * x * x) /
              (1 + b[4] * x + b[5] * x * x + b[6] * x * x * x);
     }},
};

TEST(NistProblems, ReproduceTheCertifiedValuesFromBothStarts) {
  for (const Case& c : kCases) {
    const NistProblem& problem = *c.problem;
    const int n = static_cast<int>(problem.y.size());
    for (int start = 1; start <= 2; ++start) {
      SCOPED_TRACE(std::string(problem.name) + " start " + std::to_string(start));
      EngineFit fit = run_engine_fit(
          n, start == 1 ? problem.start1 : problem.start2, [&](const double* b, double* r) {
            for (int i = 0; i < n; ++i) {
              r[i] = c.model(b, problem.x[i]) - problem.y[i];
              // The loop stops at the first infinite or NaN residual, so r may be only partly
              // filled when false is returned.
              if (!std::isfinite(r[i])) return false;  // as a run-time error would
            }
            return true;
          });
      EXPECT_GE(fit.code(), 3);
      EXPECT_LE(fit.code(), 6);
      // Standard errors are read below only once a covariance is reported. Without one the whole
      // test ends here, leaving the remaining starts and problems unrun.
      ASSERT_GT(fit.iv()(ivCovarianceResult), 0);
      for (std::size_t k = 0; k < problem.certifiedEstimates.size(); ++k) {
        EXPECT_GE(agreeing_digits(fit.x[k], problem.certifiedEstimates[k]), 6.0) << "b" << k + 1;
        // The errors need only 4 agreeing digits, against 6 for the estimates.
        EXPECT_GE(agreeing_digits(fit.standardError(static_cast<int>(k)),
                                  problem.certifiedErrors[k]),
                  4.0)
            << "b" << k + 1;
      }
    }
  }
}

}  // namespace
