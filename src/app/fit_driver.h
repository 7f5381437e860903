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
