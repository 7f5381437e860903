// fit_outcome.h - what the last fit left: the engine's results that the
// listing and the plots read, and what the fit had seen before the engine's
// first iteration.
#pragma once

#include <cstdint>

#include "fit/engine_codes.h"

struct FitOutcome {
  std::int64_t iterations = 0;          // iterations the engine performed, IV(31)
  double objective = 0;                 // final sum of squares (2 V(10)); |f| when minimizing
  std::int64_t covarianceStatus = 0;    // IV(26): > 0 a matrix exists, 0 none, < 0 it failed
  double* covariance = nullptr;         // P x P, row-major, the computation's covarianceMatrix
};

extern FitOutcome fitOutcome;

// A fit that ends before the engine's first iteration (StartNotComputable or
// JacobianFailed) has no iteration count or F of the engine's own; this is what is known.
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
