// fit_driver.h - one fit of the model: the engine's options from the run
// settings, the residual routine, and the results the listing reads.
#pragma once

#include <cstdint>

#include "base/fit_outcome.h"
#include "fit/engine_codes.h"

// Fits from the parameters' current values and stores the final values in them.
StopCode fit_model(std::int64_t* iv, double* v);
// The residual routine the engine calls: model minus observed for each
// observation, parameters clamped into their CONSTRAIN limits; nf = 0 when
// the model cannot be computed.
void compute_residuals(std::int64_t n, std::int64_t p, double* x, std::int64_t& nf, double* r);

// With DERIVATIVES EXACT: the residual routine, which runs the model with
// derivatives and keeps the Jacobian of the residuals it computed, and the
// engine's Jacobian routine, which hands that Jacobian over (nf = 0 when an
// entry is not finite).  A parameter on or above its upper limit has the
// derivative 0, as the forward difference sees it; one on its lower limit
// the derivative into the interval.  For a function minimization the
// residuals are sqrt|f| / sqrt(N), whose derivatives are taken as 0 where
// f = 0.
void compute_residuals_and_jacobian(std::int64_t n, std::int64_t p, double* x, std::int64_t& nf, double* r);
void exact_jacobian(std::int64_t n, std::int64_t p, const double* x, std::int64_t& nf, double* j);
