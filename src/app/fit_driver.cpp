// fit_driver.cpp - one fit: the engine's options from the run settings,
// the residual routine that runs the model, the exact Jacobian when the
// analysis asks for it, and the fit's results.
#include "app/fit_driver.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "exec/derivative_run.h"
#include "exec/interpreter.h"
#include "exec/model_passes.h"
#include "exec/observations.h"
#include "exec/runtime_error.h"
#include "fit/engine_arrays.h"
#include "fit/engine_start.h"
#include "app/iteration_trace.h"
#include "fit/engine_hooks.h"
#include "fit/solve_least_squares.h"
#include "base/interrupt.h"
#include "base/run_settings.h"
#include "lang/symbols.h"
#include "report/input_diagnostic.h"

namespace {

// With DERIVATIVES EXACT every residual evaluation runs the model with
// derivatives, and the Jacobian of those residuals is kept here for the
// engine's request that follows an accepted step.  The engine may accept a
// point it evaluated before the latest (going back to the model it had
// before a switch), so the last few are kept.
struct KeptJacobian {
  std::vector<double> point;   // the parameters it was computed at
  std::vector<double> values;  // N x P, column by column, as the engine stores J
  bool usable = false;         // every entry finite
};

constexpr std::size_t KEPT_JACOBIANS = 4;
std::array<KeptJacobian, KEPT_JACOBIANS> keptJacobians;
std::size_t latestKept = 0;

void forget_kept_jacobians() {
  for (KeptJacobian& kept : keptJacobians) kept = KeptJacobian{};
  latestKept = 0;
}

// The kept Jacobian computed at x, or null.
const KeptJacobian* kept_at(int p, const double* x) {
  for (const KeptJacobian& kept : keptJacobians) {
    if (kept.point.size() == static_cast<std::size_t>(p) && std::equal(x, x + p, kept.point.begin())) return &kept;
  }
  return nullptr;
}

// The residuals at x (clamped already) into r, from runs with derivatives,
// and their Jacobian into `kept`; false when the residuals cannot be
// computed.  As the forward difference sees a clamped parameter: one on or
// above its upper limit does not move (derivative 0), one on its lower
// limit moves into the interval.
bool residuals_with_jacobian(int n, int p, const double* x, double* r, double& sumOfSquares) {
  bool held[MAX_PARAMETERS] = {};
  for (int k = 0; k < p; ++k) {
    symbolTable.parameters[k]->value = x[k];
    held[k] = x[k] >= symbolTable.parameters[k]->upper;
  }
  seed_parameter_derivatives(held);
  latestKept = (latestKept + 1) % KEPT_JACOBIANS;
  KeptJacobian& kept = keptJacobians[latestKept];
  kept.point.assign(x, x + p);
  kept.values.assign(static_cast<std::size_t>(n) * static_cast<std::size_t>(p), 0.0);
  kept.usable = false;
  const auto at = [n](int i, int k) { return static_cast<std::size_t>(k) * static_cast<std::size_t>(n) + i; };
  double model[MAX_PARAMETERS], observed[MAX_PARAMETERS];
  if (runSettings.functionMinimization) {
    double f = 0;
    bool ok = run_model_with_derivatives(0, &f, nullptr, model, observed);
    const double root = std::sqrt(static_cast<double>(observationTable.count));
    r[0] = std::sqrt(std::fabs(f)) / root;
    for (int i = 1; i < n; ++i) r[i] = r[0];
    if (!ok || !std::isfinite(r[0])) return false;
    sumOfSquares = std::fabs(f);
    // d(sqrt|f| / sqrt N) = sign(f) df / (2 sqrt|f| sqrt N), taken as 0 where f = 0.
    for (int k = 0; k < p; ++k) {
      const double g = f == 0 ? 0.0 : (f > 0 ? model[k] : -model[k]) / (2 * std::sqrt(std::fabs(f)) * root);
      for (int i = 0; i < n; ++i) kept.values[at(i, k)] = g;
    }
  } else {
    reset_work_values();
    reset_work_derivatives();
    sumOfSquares = 0;
    for (int i = 0; i < n; ++i) {
      double value = 0, observedValue = 0;
      bool ok = run_model_with_derivatives(i, &value, &observedValue, model, observed);
      r[i] = value - observedValue;
      if (!ok || !std::isfinite(r[i])) return false;
      sumOfSquares += r[i] * r[i];
      for (int k = 0; k < p; ++k) kept.values[at(i, k)] = model[k] - observed[k];
    }
  }
  kept.usable = true;
  for (double entry : kept.values) kept.usable = kept.usable && std::isfinite(entry);
  return true;
}

// Runs the engine from the parameters' current values; `x` receives the final point.
StopCode run_engine(std::int64_t* ivBase, double* vBase, double* x) {
  IntegerArray iv{ivBase};
  RealArray v{vBase};
  const int p = symbolTable.parameterCount;
  set_defaults(iv, v);
  iv(ivCovariancePrint) = 0;
  iv(ivCovarianceRequest) = runSettings.covarianceRequest;
  iv(ivEvaluationLimit) = 16000;
  iv(ivIterationLimit) = runSettings.maxIterations;
  iv(ivSummaryLevel) = 0;
  iv(ivPrintNonDefault) = 0;
  iv(ivSolutionPrint) = 0;
  iv(ivStatisticsPrint) = 0;
  iv(ivInitialPrint) = 0;
  v(vRfctol) = runSettings.tolerance;
  reset_work_values();
  for (int k = 0; k < p; ++k) x[k] = symbolTable.parameters[k]->value;

  fitStart = FitStart{};
  set_engine_hooks({show_iteration, write_input_diagnostic});
  // The engine counts observations in 16 bits; the observation limit keeps N far below that.
  const auto observations = static_cast<std::int64_t>(observationTable.count);
  if (runSettings.exactDerivatives) {
    prepare_derivative_runs();
    forget_kept_jacobians();
    solve_least_squares(observations, static_cast<std::int64_t>(p), x, compute_residuals_and_jacobian, ivBase, vBase,
                        exact_jacobian);
    forget_kept_jacobians();
  } else {
    solve_least_squares(observations, static_cast<std::int64_t>(p), x, compute_residuals, ivBase, vBase);
  }
  set_engine_hooks({});

  const EngineCode code = return_code(iv);
  StopCode stop = stop_code_for(code);
  double* covariance = fitOutcome.covariance;
  if (code >= EngineCode::BadSizes) {
    // A rejected input check leaves the result entries unset.
    fitOutcome.iterations = 0;
    fitOutcome.objective = 0;
    fitOutcome.covarianceStatus = 0;
  } else if (ended_before_first_iteration(code)) {
    // The engine stopped before it set its counters, F and the covariance
    // result; only the sum at the starting values may be known (code 15).
    fitOutcome.iterations = 0;
    fitOutcome.objective =
        code == EngineCode::JacobianFailed && fitStart.computed ? fitStart.sumOfSquares : 0;
    fitOutcome.covarianceStatus = 0;
  } else {
    fitOutcome.covarianceStatus = iv(ivCovarianceResult);
    fitOutcome.iterations = iv(ivIterations);
    fitOutcome.objective = 2 * v(vF);
  }
  if (fitOutcome.covarianceStatus > 0) {
    const double* packed = v.at(fitOutcome.covarianceStatus);
    for (int i = 0; i < p; ++i) {
      for (int j = 0; j <= i; ++j) covariance[i * p + j] = *packed++;
    }
    for (int i = 0; i < p; ++i) {
      for (int j = i + 1; j < p; ++j) covariance[i * p + j] = covariance[j * p + i];
    }
  } else {
    runSettings.covarianceRequest = 0;
    runSettings.printCovariance = false;
    for (int k = 0; k < p * p; ++k) covariance[k] = 0.0;
  }
  return stop;
}

}  // namespace

// The residual routine of DERIVATIVES EXACT: compute_residuals, with the
// Jacobian from the same runs.
void compute_residuals_and_jacobian(std::int64_t n, std::int64_t p, double* x, std::int64_t& nf, double* r) {
  stop_if_interrupted();
  const bool atStart = fitStart.evaluations++ == 0;
  for (int k = 0; k < p; ++k) {
    const Symbol* parameter = symbolTable.parameters[k];
    if (parameter->lower > x[k]) x[k] = parameter->lower;
    if (parameter->upper < x[k]) x[k] = parameter->upper;
  }
  double sumOfSquares = 0;
  if (!residuals_with_jacobian(n, p, x, r, sumOfSquares)) {
    nf = 0;
    return;
  }
  if (atStart) {
    fitStart.computed = true;
    fitStart.sumOfSquares = sumOfSquares;
  }
}

// The engine's Jacobian request: the one kept with the residuals at x, or,
// where x is older than those kept, computed there anew.  A Jacobian with
// an entry that is not finite cannot be used.
void exact_jacobian(std::int64_t n, std::int64_t p, const double* x, std::int64_t& nf, double* j) {
  const KeptJacobian* kept = kept_at(p, x);
  if (kept == nullptr) {
    std::vector<double> r(static_cast<std::size_t>(n));
    double sumOfSquares = 0;
    if (residuals_with_jacobian(n, p, x, r.data(), sumOfSquares)) kept = &keptJacobians[latestKept];
  }
  if (kept == nullptr || !kept->usable) {
    nf = 0;
    return;
  }
  std::copy(kept->values.begin(), kept->values.end(), j);
}

StopCode fit_model(std::int64_t* iv, double* v) {
  // Each fit says once what goes wrong in the model; the final values, plots
  // and output after the last fit belong to it as well.
  report_runtime_errors_once();
  double x[MAX_PARAMETERS] = {};
  StopCode stop = run_engine(iv, v, x);
  for (int k = 0; k < symbolTable.parameterCount; ++k) symbolTable.parameters[k]->value = x[k];
  return stop;
}

void compute_residuals(std::int64_t n, std::int64_t p, double* x, std::int64_t& nf, double* r) {
  stop_if_interrupted();
  // The engine's first request of a fit is always for the starting values.
  const bool atStart = fitStart.evaluations++ == 0;
  for (int k = 0; k < p; ++k) {
    Symbol* parameter = symbolTable.parameters[k];
    if (parameter->lower > x[k]) x[k] = parameter->lower;
    if (parameter->upper < x[k]) x[k] = parameter->upper;
    parameter->value = x[k];
  }
  if (runSettings.functionMinimization) {
    double f = 0;
    bool ok = run_model(0, nullptr, &f, nullptr);
    r[0] = std::sqrt(std::fabs(f)) / std::sqrt(static_cast<double>(observationTable.count));
    for (int i = 1; i < n; ++i) r[i] = r[0];
    // A value that is not finite cannot lead to a convergence of any kind.
    if (!ok || !std::isfinite(r[0])) {
      nf = 0;
    } else if (atStart) {
      fitStart.computed = true;
      fitStart.sumOfSquares = std::fabs(f);
    }
    return;
  }
  reset_work_values();
  const auto count = static_cast<std::int32_t>(n);
  if (run_model_residuals(count, r) < count) {
    nf = 0;
    return;
  }
  double sumOfSquares = 0;
  for (int i = 0; i < n; ++i) sumOfSquares += r[i] * r[i];
  if (atStart) {
    fitStart.computed = true;
    fitStart.sumOfSquares = sumOfSquares;
  }
}
