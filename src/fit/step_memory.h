// step_memory.h - what both trust-region steps of the engine keep for a
// restart, and the blocks they end with.
//
// The Levenberg-Marquardt and the augmented-model steps of NL2SOL (Dennis,
// Gay & Welsch 1981, ACM TOMS Algorithm 573; the alpha iteration after More
// 1978 and Gay 1981) both leave in their work vector, in this order, the
// bounds lk and uk of the last alpha iteration, -1/phi'(0) and the length of
// the step: a call for a new radius starts from them instead of from nothing.
#pragma once

#include <cmath>

#include "fit/engine_arrays.h"
#include "fit/linear_algebra.h"

// Offsets from the start of the four kept values.
enum StepMemorySlot : int {
  memoryLk = 0,
  memoryInverseSlope = 1,  // -1/phi'(0), from the Newton step
  memoryUk = 2,
  memoryLength = 3,
};

// A new alpha when the last one lies outside [lk, uk): uk max(0.001, sqrt(lk/uk)).
inline double safeguarded_alpha(double lk, double uk) {
  const double ratio = std::sqrt(lk / uk);
  return uk * (0.001 > ratio ? 0.001 : ratio);
}

// The step's length and the bounds go into V and the memory for a restart.
inline void finish_step(RealArray v, double* memory, double dst, double lk, double uk,
                        double delta) {
  v(vStepNorm) = dst;
  memory[memoryLength] = dst;
  memory[memoryLk] = lk;
  memory[memoryUk] = uk;
  v(vPreviousRadius) = delta;
}

// No step at all: alpha, the predicted reduction, the length and G^T step are 0.
inline void zero_step(int p, double* step, RealArray v) {
  v(vAlpha) = 0.0;
  v(vPredictedReduction) = 0.0;
  v(vStepNorm) = 0.0;
  v(vGradientStep) = 0.0;
  fill_vector(p, step, 0.0);
}
