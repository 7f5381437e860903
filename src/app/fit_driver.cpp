// fit_driver.cpp - one fit: the engine's options from the run settings,
// the residual routine that runs the model, and the fit's results.
#include "app/fit_driver.h"

#include <cmath>

#include "exec/interpreter.h"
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

// Runs the engine from the parameters' current values; `x` receives the final point.
StopCode run_engine(std::int16_t* ivBase, double* vBase, double* x) {
  IntegerArray iv{ivBase};
  RealArray v{vBase};
  const int p = symbolTable.parameterCount;
  set_defaults(iv, v);
  iv(ivCovariancePrint) = 0;
  iv(ivCovarianceRequest) = runSettings.covarianceRequest;
  iv(ivEvaluationLimit) = 16000;
  // The engine keeps the low 16 bits of the limit; ITERATIONS is at most 32767.
  iv(ivIterationLimit) = static_cast<std::int16_t>(runSettings.maxIterations);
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
  solve_least_squares(static_cast<std::int16_t>(observationTable.count), static_cast<std::int16_t>(p), x,
                      compute_residuals, ivBase, vBase);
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

StopCode fit_model(std::int16_t* iv, double* v) {
  // Each fit says once what goes wrong in the model; the final values, plots
  // and output after the last fit belong to it as well.
  report_runtime_errors_once();
  double x[MAX_PARAMETERS] = {};
  StopCode stop = run_engine(iv, v, x);
  for (int k = 0; k < symbolTable.parameterCount; ++k) symbolTable.parameters[k]->value = x[k];
  return stop;
}

void compute_residuals(std::int16_t n, std::int16_t p, double* x, std::int16_t& nf, double* r) {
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
  double sumOfSquares = 0;
  for (int i = 0; i < n; ++i) {
    double model = 0, observed = 0;
    bool ok = run_model(i, nullptr, &model, &observed);
    r[i] = model - observed;
    if (!ok || !std::isfinite(r[i])) {
      nf = 0;
      return;
    }
    sumOfSquares += r[i] * r[i];
  }
  if (atStart) {
    fitStart.computed = true;
    fitStart.sumOfSquares = sumOfSquares;
  }
}
