// computation.h - the computation driver.
#pragma once

#include <cstdint>

#include "base/computation_arrays.h"

// Fits the model (once, or over the SWEEP grid and once more from the best
// point), computes predicted and observed values, draws the plots, writes
// the final results and the output data.
void run_computation();
// Releases whatever a computation left allocated.
void reset_computation();
// Bytes of the arrays run_computation asks for when it starts, for N
// observations and P parameters: the predicted, observed and scratch values,
// the covariance matrix and the engine's IV and V.  Saturates instead of
// wrapping.
std::uint64_t fit_bytes_needed(std::int64_t n, int p);
