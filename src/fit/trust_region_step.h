// trust_region_step.h - the trust-region steps of the NL2SOL engine.
//
// Each trial step of NL2SOL (Dennis, Gay & Welsch 1981, ACM TOMS 7, and
// Algorithm 573) solves a trust-region subproblem for the radius V(8),
// measured in the scaled norm ||D step||:
// - lm_step, the Levenberg-Marquardt step of the Gauss-Newton model, works on
//   the pivoted QR factorisation of J and updates the factor by Givens
//   rotations to that of [J; sqrt(alpha) D] (More 1978, "The Levenberg-
//   Marquardt algorithm: implementation and theory");
// - augmented_step, the Goldfeld-Quandt-Trotter step of the augmented model,
//   works on H~ = D^-1 H D^-1 with Cholesky factorisations of H~ + alpha I,
//   bounds alpha by Gerschgorin estimates and handles a nearly singular
//   H~ + alpha I with an approximate eigenvector (Gay 1981, "Computing optimal
//   locally constrained steps", SIAM J. Sci. Stat. Comput. 2).
// Both find alpha by the More-Hebden iteration so that the step length lies
// within [Delta(1 + PHMNFC), Delta(1 + PHMXFC)], or take the Newton step when
// it is short enough, and both restart cheaply for a new radius from what
// they leave in their work vector W (and L): the main iteration relies on that.
// The steps are in lm_step.cpp and augmented_step.cpp, what they share in
// step_memory.h, the estimator in smallest_singular_value.cpp.
#pragma once

#include <cstdint>

#include "fit/engine_arrays.h"

// d, g: scale and gradient (original order); ierr, pivot: from qr_factor;
// alphaCount: IV(36), negative for new model data, on return the number of
// alpha iterations (0 = Gauss-Newton step); qtr: first P entries of Q^T r;
// r: the packed lower triangle of R^T (row i holds column i of R);
// w: P(P+5)/2 + 4 doubles kept between a call and its restarts.
void lm_step(const double* d, const double* g, int ierr, const std::int64_t* pivot,
             std::int64_t& alphaCount, int p, const double* qtr, const double* r,
             double* step, RealArray v, double* w);

// dig: D^-1 G; h: D^-1 (J^T J + S) D^-1 packed (its diagonal is used as work
// space and restored); alphaCount: IV(35); l: packed work triangle for the
// Cholesky factors; w: 4P + 7 doubles.  l and w carry a restart's data.
void augmented_step(const double* d, const double* dig, double* h, std::int64_t& alphaCount,
                    double* l, int p, double* step, RealArray v, double* w);

// An over-estimate of the smallest singular value of the packed lower
// triangle L, with x a unit approximate left singular vector and y = L^-1 x;
// 0 when a diagonal element of L is 0.  Uses the run-wide generator state.
double smallest_singular_value(int p, const double* l, double* x, double* y);
