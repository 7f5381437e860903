// nl2sol_iteration.h - the main iteration of the NL2SOL least-squares engine.
//
// NL2SOL (Dennis, Gay & Welsch, "An adaptive nonlinear least-squares
// algorithm", ACM TOMS 7 (1981) 348-368; Algorithm 573) minimises
// F(x) = 1/2 sum r_i(x)^2.  Each iteration builds a local quadratic model of F,
// either the Gauss-Newton model J^T J or the augmented model J^T J + S, where
// S is a secant (structured quasi-Newton) approximation of the second-order
// part of the Hessian; takes a trust-region step with that model; assesses
// the step; and adapts the radius and the choice of model, switching to the
// model that would have predicted the actual reduction better.
//
// iterate works by reverse communication: it never calls the residual
// routine; it returns with IV(1) = ComputeResiduals (R at X) or
// ComputeJacobian (J at X) and is called again once that is done.  Any
// other IV(1) ends the run.
// solve_least_squares (in solve_least_squares.h) is the caller QARTO uses.
#pragma once

#include "fit/engine_arrays.h"

// One leg of the reverse-communication loop.  d, j, r point into V (IV(27),
// IV(33), IV(50)); x holds the P parameters.
void iterate(double* d, IntegerArray iv, double* j, int n, int nn, int p, double* r,
             RealArray v, double* x);

// D := max(DFAC D, column norms of J, floored by JTOL and D0).
void update_scale(double* d, IntegerArray iv, const double* j, int n, int nn, int p,
                  RealArray v);

// Symmetric secant update of S so that S step = y (Dennis, Gay & Welsch's
// sized update).  u and w are P doubles of scratch; y0 = G(X) - G(X0);
// wscale receives the weight of the update.
void update_secant(double* s, double cosmin, int p, double size, const double* step, double* u,
                   double* w, const double* y0, double& wscale, const double* y);

// Calls the iteration display of the engine's hooks (engine_hooks.h) when
// IV(21) != 0 and ComputeJacobian <= IV(1) <= JacobianFailed.
void iteration_summary(const double* d, IntegerArray iv, int p, RealArray v, const double* x);
