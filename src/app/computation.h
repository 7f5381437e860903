// computation.h - the computation driver and its arrays.
#pragma once

#include <cstdint>

// The arrays of one computation, allocated in this order when it starts.
struct ComputationArrays {
  double* predictedValues = nullptr;   // model value of each observation after the final fit
  double* observedValues = nullptr;    // observed value of each observation
  double* scratch = nullptr;           // one column of output values while its format is chosen
  double* covarianceMatrix = nullptr;  // P x P, filled by the fit, released by the listing
  std::int16_t* iv = nullptr;          // the engine's integer work array, P + 62 entries
  double* v = nullptr;                 // the engine's real work array
};

extern ComputationArrays computation;

// Fits the model (once, or over the SWEEP grid and once more from the best
// point), computes predicted and observed values, draws the plots, writes
// the final results and the output data.
void run_computation();
// Releases whatever a computation left allocated.
void reset_computation();
