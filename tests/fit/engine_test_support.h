// engine_test_support.h - running the least-squares engine from a test.
#pragma once

#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "fit/engine_arrays.h"
#include "fit/engine_start.h"
#include "fit/solve_least_squares.h"

namespace engine_test {

// A fit's arrays, kept so that a test can read any IV or V entry afterwards.
struct EngineFit {
  std::vector<std::int64_t> ivStore;
  std::vector<double> vStore;
  std::vector<double> x;
  int n = 0;
  int p = 0;
  int residualCalls = 0;

  IntegerArray iv() { return IntegerArray{ivStore.data()}; }
  RealArray v() { return RealArray{vStore.data()}; }
  int code() { return iv()(ivCode); }
  int iterations() { return iv()(ivIterations); }
  double sumOfSquares() { return 2.0 * v()(vF); }
  // Covariance entry (i, k), parameters counted from 0, from the packed result.
  double covariance(int i, int k) {
    const std::int64_t at = iv()(ivCovarianceResult);
    if (i < k) std::swap(i, k);
    return v()(at + (i + 1) * i / 2 + k);
  }
  double standardError(int i) { return std::sqrt(covariance(i, i)); }
};

// Residuals r(i) for parameters b; return false when they cannot be computed.
using TestResiduals = std::function<bool(const double* b, double* r)>;

// Arrays sized as the computation driver sizes them (two entries to spare),
// with the defaults and the fit driver's overrides in place.
inline EngineFit prepare_fit(int n, std::vector<double> start, int iterations = 1000,
                             double tolerance = 1e-15) {
  EngineFit fit;
  fit.n = n;
  fit.p = static_cast<int>(start.size());
  fit.x = std::move(start);
  fit.ivStore.assign(static_cast<std::size_t>(iv_length_needed(fit.p) + 2), 0);
  fit.vStore.assign(static_cast<std::size_t>(v_length_needed(n, fit.p) + 2), 0.0);
  IntegerArray iv = fit.iv();
  RealArray v = fit.v();
  set_defaults(iv, v);
  iv(ivCovariancePrint) = 0;
  iv(ivCovarianceRequest) = -3;
  iv(ivEvaluationLimit) = 16000;
  iv(ivIterationLimit) = static_cast<std::int64_t>(iterations);
  iv(ivSummaryLevel) = 0;
  iv(ivPrintNonDefault) = 0;
  iv(ivSolutionPrint) = 0;
  iv(ivStatisticsPrint) = 0;
  iv(ivInitialPrint) = 0;
  v(vRfctol) = tolerance;
  return fit;
}

inline void run_fit(EngineFit& fit, const TestResiduals& residuals) {
  EngineFit* self = &fit;
  solve_least_squares(
      static_cast<std::int64_t>(fit.n), static_cast<std::int64_t>(fit.p), fit.x.data(),
      [self, &residuals](std::int64_t, std::int64_t, double* b, std::int64_t& nf, double* r) {
        ++self->residualCalls;
        if (!residuals(b, r)) nf = 0;
      },
      fit.ivStore.data(), fit.vStore.data());
}

inline EngineFit run_engine_fit(int n, std::vector<double> start, const TestResiduals& residuals,
                           int iterations = 1000, double tolerance = 1e-15) {
  EngineFit fit = prepare_fit(n, std::move(start), iterations, tolerance);
  run_fit(fit, residuals);
  return fit;
}

// Significant digits of a against the reference b (the log relative error).
inline double agreeing_digits(double a, double b) {
  if (a == b) return 16.0;
  return -std::log10(std::fabs(a - b) / std::fabs(b));
}

// x solving the dense n x n system A x = b (row-major), by Gaussian
// elimination with partial pivoting: the tests' independent solver.
inline std::vector<double> dense_solve(std::vector<double> a, std::vector<double> b) {
  const int n = static_cast<int>(b.size());
  for (int k = 0; k < n; ++k) {
    int pivot = k;
    for (int i = k + 1; i < n; ++i) {
      if (std::fabs(a[i * n + k]) > std::fabs(a[pivot * n + k])) pivot = i;
    }
    for (int j = 0; j < n; ++j) std::swap(a[k * n + j], a[pivot * n + j]);
    std::swap(b[k], b[pivot]);
    for (int i = k + 1; i < n; ++i) {
      const double f = a[i * n + k] / a[k * n + k];
      for (int j = k; j < n; ++j) a[i * n + j] -= f * a[k * n + j];
      b[i] -= f * b[k];
    }
  }
  std::vector<double> x(n);
  for (int i = n - 1; i >= 0; --i) {
    double s = b[i];
    for (int j = i + 1; j < n; ++j) s -= a[i * n + j] * x[j];
    x[i] = s / a[i * n + i];
  }
  return x;
}

// The inverse of a dense n x n matrix, column by column.
inline std::vector<double> dense_inverse(const std::vector<double>& a, int n) {
  std::vector<double> inverse(static_cast<std::size_t>(n) * n);
  for (int k = 0; k < n; ++k) {
    std::vector<double> e(n, 0.0);
    e[k] = 1.0;
    const std::vector<double> column = dense_solve(a, e);
    for (int i = 0; i < n; ++i) inverse[i * n + k] = column[i];
  }
  return inverse;
}

}  // namespace engine_test
