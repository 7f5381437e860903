// engine_state.h - what the NL2SOL engine keeps from one fit to the next.
//
// NL2SOL (Dennis, Gay & Welsch 1981, ACM TOMS Algorithm 573) keeps all of a
// fit's state in its IV and V arrays, except for a handful of values that
// live for the whole run: the constants its kernels fetch on first use, two
// floors computed the first time they are needed, and the state of the fixed
// pseudo-random sequence of the smallest-singular-value estimator.  They are
// gathered here so that one call puts the engine back into the state of a
// fresh process: a fit after reset_engine_state() gives exactly the result it
// gives alone.  Within a run they carry over from fit to fit on purpose (a
// parameter sweep continues the estimator's sequence).
#pragma once

#include <cstdint>

struct EngineRunState {
  // Underflow threshold sqrt(1.001 eta) of dot_product and norm2.
  bool productFloorFetched = false;
  double productFloor = 0.0;
  // Constants of qr_factor: eta and the rank tolerance 0.01 sqrt(0.999 epsilon).
  bool qrConstantsFetched = false;
  double qrTiny = 0.0;
  double qrRankTolerance = 0.0;
  // Floor 1000 epsilon below which a failing difference step gives up.
  bool stepFloorFetched = false;
  double stepFloor = 0.0;
  // Floor 50 epsilon of the nearly-singular case of the augmented-model step.
  bool singularFloorFetched = false;
  double singularFloor = 0.0;
  // The estimator's generator: state := 3432 state mod 9973, from 2.
  std::int32_t generatorState = 2;
};

extern EngineRunState engineRunState;

// Back to the state of a fresh process.
void reset_engine_state();
