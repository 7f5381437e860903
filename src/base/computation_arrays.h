// computation_arrays.h - the arrays of one computation, filled by the fit
// and the final model values, read by the listing, the output data and the plots.
#pragma once

#include <cstdint>

// Allocated in this order when a computation starts.
struct ComputationArrays {
  double* predictedValues = nullptr;   // model value of each observation after the final fit
  double* observedValues = nullptr;    // observed value of each observation
  double* scratch = nullptr;           // one column of output values while its format is chosen
  double* covarianceMatrix = nullptr;  // P x P, filled by the fit, released by the listing
  std::int64_t* iv = nullptr;          // the engine's integer work array, P + 62 entries
  double* v = nullptr;                 // the engine's real work array
};

extern ComputationArrays computation;
