// assess_step.h - step assessment, convergence tests and stop codes of NL2SOL.
//
// After every trial step NL2SOL (Dennis, Gay & Welsch 1981, ACM TOMS 7, and
// Algorithm 573) compares the actual reduction of F with the reduction the
// model predicted, decides whether to accept the step, retry it with another
// radius or the other model, restores the best point of the iteration when a
// retry made things worse, chooses the radius factor of the next iteration
// (Fletcher's decrease factor when the step failed), and runs the X-,
// relative-function, absolute-function, singular and false convergence tests.
// Its code in IV(3) drives the main iteration.
//
// Assessment codes: 1 switch models or try a smaller step; 2 switch models or
// accept; 3 accept, radius factor by the gradient tests; 4 accept, radius
// factor set; 5 recompute with the same model; 6 recompute with radius LMAX0
// for the singular-convergence test, without evaluating; 7 X-convergence;
// 8 relative function convergence; 9 both; 10 absolute function convergence;
// 11 singular convergence; 12 false convergence.
#pragma once

#include <cstdint>

#include "fit/engine_arrays.h"

// A fit's signed result as the rest of QARTO sees it: >= 1 converged in some
// sense, <= -1 not.
using StopCode = std::int16_t;

// The stop code of an engine return code IV(1): 3 -> 5, 4 -> 4, 5 -> 6,
// 6 -> 3, 7 -> 2, 8 -> 1, 9 and 10 -> -1, 13 -> -2, 15 -> -4, any other -> -3.
StopCode stop_code_for(int engineCode);

// "Stopped due to: " and the text of the stop code, through the listing-text
// channel; a code without a text gets only the prefix, without a line break.
void write_stop_reason(StopCode stop);

// x: the trial point X0 + step; x0: the point at the start of the iteration;
// savedStep: the best step so far in this iteration.  May overwrite step, x
// and savedStep, and restores x and F when an earlier trial was better.
void assess_step(const double* d, IntegerArray iv, int p, double* step, double* savedStep,
                 RealArray v, double* x, const double* x0);
