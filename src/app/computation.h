// computation.h - the computation driver.
#pragma once

#include "base/computation_arrays.h"

// Fits the model (once, or over the SWEEP grid and once more from the best
// point), computes predicted and observed values, draws the plots, writes
// the final results and the output data.
void run_computation();
// Releases whatever a computation left allocated.
void reset_computation();
