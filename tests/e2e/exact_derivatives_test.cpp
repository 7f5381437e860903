// exact_derivatives_test.cpp - fits with DERIVATIVES EXACT: a model linear
// in its parameters against the normal equations solved here, the Jacobian
// with parameters on their CONSTRAIN limits and of a function minimization
// against derivatives worked out by hand, the stop when a derivative is
// infinite, and the listing with and without the setting.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "app/fit_driver.h"
#include "base/fit_outcome.h"
#include "exec/observations.h"
#include "lang/symbols.h"
#include "platform/console.h"
#include "base/run_settings.h"
#include "support/analysis_runner.h"

namespace {

// An unwritable listing is a counted error: the analysis compiles but
// nothing is computed, so the fit can be run here on what the compiler left.
const std::vector<std::string> compileOnly = {"test.qvf", "no-such-directory/test.lst"};

constexpr int N = 10;
const double kX[N] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
const double kY[N] = {3.3, 4.7, 9.0, 14.5, 20.4, 29.4, 40.8, 52.7, 69.1, 87.1};

std::string data_lines() {
  std::string text = "DATA;\n";
  for (int i = 0; i < N; ++i) text += std::to_string(kX[i]) + " " + std::to_string(kY[i]) + "\n";
  return text;
}

// A quadratic in x, written as a loop over the coefficients in an array.
std::string quadratic(const std::string& settings) {
  return "VARIABLES x, y;\n"
         "PARAMETERS b0 = 1, b1 = 1, b2 = 1;\n"
         "DOUBLE c[3], s, t, k;\n" +
         settings +
         "c[0] = b0; c[1] = b1; c[2] = b2;\n"
         "s = 0; t = 1;\n"
         "FOR (k = 0; k < 3; k++) { s += c[k] * t; t *= x; }\n"
         "FUNCTION y = s;\n" +
         data_lines();
}

// The least-squares solution of y = b0 + b1 x + b2 x^2 from the normal
// equations, and s^2 (X^T X)^-1, by Gauss-Jordan elimination in long double.
struct Reference {
  double estimate[3];
  double covariance[3][3];
};

Reference normal_equations() {
  long double a[3][6] = {};
  long double rhs[3] = {};
  for (int i = 0; i < N; ++i) {
    const long double row[3] = {1, kX[i], static_cast<long double>(kX[i]) * kX[i]};
    for (int j = 0; j < 3; ++j) {
      rhs[j] += row[j] * kY[i];
      for (int k = 0; k < 3; ++k) a[j][k] += row[j] * row[k];
    }
  }
  for (int j = 0; j < 3; ++j) a[j][3 + j] = 1;
  for (int col = 0; col < 3; ++col) {
    const long double pivot = a[col][col];
    for (int k = 0; k < 6; ++k) a[col][k] /= pivot;
    for (int row = 0; row < 3; ++row) {
      if (row == col) continue;
      const long double factor = a[row][col];
      for (int k = 0; k < 6; ++k) a[row][k] -= factor * a[col][k];
    }
  }
  Reference ref{};
  long double beta[3] = {};
  for (int j = 0; j < 3; ++j) {
    for (int k = 0; k < 3; ++k) beta[j] += a[j][3 + k] * rhs[k];
    ref.estimate[j] = static_cast<double>(beta[j]);
  }
  long double sse = 0;
  for (int i = 0; i < N; ++i) {
    const long double r = kY[i] - (beta[0] + beta[1] * kX[i] + beta[2] * kX[i] * kX[i]);
    sse += r * r;
  }
  const long double s2 = sse / (N - 3);
  for (int j = 0; j < 3; ++j) {
    for (int k = 0; k < 3; ++k) ref.covariance[j][k] = static_cast<double>(s2 * a[j][3 + k]);
  }
  return ref;
}

// Fits what the compiler left, with the engine's arrays sized as the
// computation sizes them.
StopCode fit(std::vector<double>& covariance) {
  const std::size_t n = static_cast<std::size_t>(observationTable.count);
  const std::size_t p = static_cast<std::size_t>(symbolTable.parameterCount);
  std::vector<std::int64_t> iv(p + 62);
  std::vector<double> v(n * (p + 3) + 3 * p * (p + 11) / 2 + 95);
  covariance.assign(p * p, 0.0);
  fitOutcome.covariance = covariance.data();
  std::string screen;
  set_screen_capture(&screen);
  const StopCode stop = fit_model(iv.data(), v.data());
  set_screen_capture(nullptr);
  fitOutcome.covariance = nullptr;
  return stop;
}

TEST(ExactDerivatives, LinearModelGivesTheNormalEquationsSolution) {
  const Reference ref = normal_equations();
  run_analysis(quadratic("TOLERANCE 1E-15;\nDERIVATIVES EXACT;\n"), {}, compileOnly);
  ASSERT_EQ(symbolTable.parameterCount, 3);
  std::vector<double> covariance;
  EXPECT_TRUE(converged(fit(covariance)));
  ASSERT_GT(fitOutcome.covarianceStatus, 0);
  for (int j = 0; j < 3; ++j) {
    const double se = std::sqrt(ref.covariance[j][j]);
    EXPECT_NEAR(symbolTable.parameters[j]->value, ref.estimate[j], 1e-10 * se) << j;
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(covariance[static_cast<std::size_t>(j * 3 + k)], ref.covariance[j][k],
                  1e-10 * std::sqrt(ref.covariance[j][j] * ref.covariance[k][k]))
          << j << "," << k;
    }
  }
}

// The listing of an analysis that does not ask for exact derivatives is
// the same with and without DERIVATIVES NUMERIC (after the echo, which
// shows the extra line); EXACT adds one line after the stop reason.
TEST(ExactDerivatives, ListingSaysSoOnlyWithExact) {
  const std::string start = "Beginning computation";
  const std::string plain = run_analysis(quadratic("")).listing;
  const std::string numeric = run_analysis(quadratic("DERIVATIVES NUMERIC;\n")).listing;
  const std::string exact = run_analysis(quadratic("DERIVATIVES EXACT;\n")).listing;
  ASSERT_NE(plain.find(start), std::string::npos);
  EXPECT_EQ(plain.substr(plain.find(start)), numeric.substr(numeric.find(start)));
  EXPECT_EQ(plain.find("Derivatives"), std::string::npos);
  EXPECT_EQ(count_of(exact, "Derivatives: exact\n"), 1);
  const std::size_t stop = exact.find("Stopped due to: ");
  ASSERT_NE(stop, std::string::npos);
  const std::size_t next = exact.find('\n', stop) + 1;
  EXPECT_EQ(exact.substr(next, 19), "Derivatives: exact\n");
}

// With limits: a parameter on its lower limit moves into the interval, one
// on or above its upper limit does not move.  The model's derivatives are
// x, x^2 and x e^(c x).
TEST(ExactDerivatives, ConstrainedParametersAsTheForwardDifferenceSeesThem) {
  run_analysis("VARIABLES x, y;\nPARAMETERS a = 1, b = 2, c = 0.5;\n"
               "CONSTRAIN a = 1, 3;\nCONSTRAIN b = 0, 2;\nCONSTRAIN c = -1, 1;\n"
               "DERIVATIVES EXACT;\nFUNCTION y = a * x + b * x ^ 2 + EXP(c * x);\n" + data_lines(),
               {}, compileOnly);
  struct Case {
    double given[3];
    double clamped[3];
    bool moves[3];
  };
  const Case cases[] = {
      {{1, 2, 0.5}, {1, 2, 0.5}, {true, false, true}},    // a on its lower, b on its upper limit
      {{0.5, 2.5, 1}, {1, 2, 1}, {true, false, false}},   // a below, b above, c on its upper limit
      {{2, 0, -1}, {2, 0, -1}, {true, true, true}},       // b and c on their lower limits
      {{2, -3, -2}, {2, 0, -1}, {true, true, true}},      // b and c below them
  };
  for (const Case& c : cases) {
    double x[3] = {c.given[0], c.given[1], c.given[2]};
    std::vector<double> r(N), j(3 * N);
    std::int64_t nf = 1;
    compute_residuals_and_jacobian(N, 3, x, nf, r.data());
    ASSERT_EQ(nf, 1);
    exact_jacobian(N, 3, x, nf, j.data());
    ASSERT_EQ(nf, 1);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(x[k], c.clamped[k]);
    const double a = c.clamped[0], b = c.clamped[1], e = c.clamped[2];
    for (int i = 0; i < N; ++i) {
      const double xi = kX[i];
      EXPECT_NEAR(r[static_cast<std::size_t>(i)], a * xi + b * xi * xi + std::exp(e * xi) - kY[i], 1e-12 * 100);
      const double slopes[3] = {xi, xi * xi, xi * std::exp(e * xi)};
      for (int k = 0; k < 3; ++k) {
        const double expected = c.moves[k] ? slopes[k] : 0.0;
        EXPECT_NEAR(j[static_cast<std::size_t>(k * N + i)], expected, 1e-13 * std::fabs(slopes[k]))
            << "parameter " << k << ", observation " << i;
      }
    }
  }
}

// Minimizing f = (a - 3)^2 + a (b + 1)^2 - 4: every residual is
// sqrt|f| / sqrt(N), with the derivatives sign(f) f' / (2 sqrt|f| sqrt(N)),
// f' = (2 (a - 3) + (b + 1)^2, 2 a (b + 1)), and 0 where f = 0.
TEST(ExactDerivatives, FunctionMinimizationResiduals) {
  run_analysis("PARAMETERS a = 1, b = 2;\nDERIVATIVES EXACT;\nFUNCTION (a - 3) ^ 2 + a * (b + 1) ^ 2 - 4;\n", {},
               compileOnly);
  ASSERT_TRUE(runSettings.functionMinimization);
  const int n = observationTable.count;
  ASSERT_GE(n, 2);
  const double points[][2] = {{1, 2}, {3, -1}, {1, -1}, {0.5, 0.25}};
  for (const auto& point : points) {
    double x[2] = {point[0], point[1]};
    const double a = x[0], b = x[1];
    const double f = (a - 3) * (a - 3) + a * (b + 1) * (b + 1) - 4;
    const double slope[2] = {2 * (a - 3) + (b + 1) * (b + 1), 2 * a * (b + 1)};
    const double root = std::sqrt(static_cast<double>(n));
    std::vector<double> r(static_cast<std::size_t>(n)), j(2 * static_cast<std::size_t>(n));
    std::int64_t nf = 1;
    compute_residuals_and_jacobian(static_cast<std::int64_t>(n), 2, x, nf, r.data());
    ASSERT_EQ(nf, 1);
    exact_jacobian(static_cast<std::int64_t>(n), 2, x, nf, j.data());
    ASSERT_EQ(nf, 1);
    for (int i = 0; i < n; ++i) {
      EXPECT_NEAR(r[static_cast<std::size_t>(i)], std::sqrt(std::fabs(f)) / root, 1e-15);
      for (int k = 0; k < 2; ++k) {
        const double expected = f == 0 ? 0 : (f > 0 ? 1 : -1) * slope[k] / (2 * std::sqrt(std::fabs(f)) * root);
        EXPECT_NEAR(j[static_cast<std::size_t>(k * n + i)], expected, 1e-14) << "f = " << f << ", parameter " << k;
      }
    }
  }
}

// u ^ 0.5 at u = 0: the value is finite and its derivative infinite, which
// ends the fit at the start as a failed forward difference would.
TEST(ExactDerivatives, AnInfiniteDerivativeStopsTheFit) {
  const std::string program =
      "VARIABLES x, y;\nPARAMETERS a = 2, b = 0.75;\nDERIVATIVES EXACT;\nFUNCTION y = a * (b - 0.75) ^ 0.5 * x;\n" +
      data_lines();
  const std::string listing = run_analysis(program).listing;
  EXPECT_NE(listing.find("Stopped due to: Jacobian could not be computed.\nDerivatives: exact\n"), std::string::npos)
      << listing;
}

TEST(ExactDerivatives, DerivativesIsAKeyword) {
  for (const char* name : {"derivative", "Derivatives"}) {
    const RunOutput out = run_analysis("VARIABLES x, y;\nPARAMETERS a;\nDOUBLE " + std::string(name) +
                                       ";\nFUNCTION y = a * x;\n" + data_lines());
    EXPECT_NE(out.screen.find("--> Error occurred on line 3"), std::string::npos) << name << "\n" << out.screen;
  }
}

}  // namespace
