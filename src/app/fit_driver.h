// fit_driver.h - one fit of the model: the engine's options from the run
// settings, the residual routine, and the results the listing reads.
#pragma once

#include <cstdint>

#include "fit/engine_codes.h"

// The results of the last fit, read by the computation driver and the listing.
struct FitOutcome {
  std::int32_t iterations = 0;          // iterations the engine performed, IV(31)
  double objective = 0;                 // final sum of squares (2 V(10)); |f| when minimizing
  std::int16_t covarianceStatus = 0;    // IV(26): > 0 a matrix exists, 0 none, < 0 it failed
  double* covariance = nullptr;         // P x P, row-major, the computation's covarianceMatrix
};

extern FitOutcome fitOutcome;

// What one fit has seen before the engine's first iteration: a fit that ends
// there (engine codes 13 and 15) has no iteration count or F of the engine's own.
struct FitStart {
  std::int32_t evaluations = 0;  // residual evaluations of this fit so far
  bool computed = false;         // the residuals at the starting values were computed
  double sumOfSquares = 0;       // their sum of squares (|f| when minimizing)
  bool iterating = false;        // the engine has begun its first iteration
};

extern FitStart fitStart;

// Whether the fit ended before its first iteration (StartNotComputable or JacobianFailed).
bool ended_before_first_iteration(EngineCode code);

void reset_fit_outcome();
// Fits from the parameters' current values and stores the final values in them.
StopCode fit_model(std::int16_t* iv, double* v);
// Every work variable back to its initial value; input variables to observation 1.
void reset_work_values();
// The residual routine the engine calls: model minus observed for each
// observation, parameters clamped into their CONSTRAIN limits; nf = 0 when
// the model cannot be computed.
void compute_residuals(std::int16_t n, std::int16_t p, double* x, std::int16_t& nf, double* r);
