// assess_step.h - step assessment and convergence tests of NL2SOL.
//
// After every trial step NL2SOL (Dennis, Gay & Welsch 1981, ACM TOMS 7, and
// Algorithm 573) compares the actual reduction of F with the reduction the
// model predicted, decides whether to accept the step, retry it with another
// radius or the other model, restores the best point of the iteration when a
// retry made things worse, chooses the radius factor of the next iteration
// (Fletcher's decrease factor when the step failed), and runs the X-,
// relative-function, absolute-function, singular and false convergence tests.
// Its code in IV(3) (AssessCode in engine_codes.h) drives the main iteration.
#pragma once

#include "fit/engine_arrays.h"

// x: the trial point X0 + step; x0: the point at the start of the iteration;
// savedStep: the best step so far in this iteration.  May overwrite step, x
// and savedStep, and restores x and F when an earlier trial was better.
void assess_step(const double* d, IntegerArray iv, int p, double* step, double* savedStep,
                 RealArray v, double* x, const double* x0);
