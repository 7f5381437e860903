// covariance.h - covariance matrix of the NL2SOL estimates.
//
// After convergence NL2SOL (Dennis, Gay & Welsch 1981, ACM TOMS Algorithm
// 573) estimates the asymptotic covariance of the parameters,
//   C = s^2 (J^T J)^-1,  s^2 = 2F / max(1, N - P),
// with J the Jacobian at the final point.  It is formed from the pivoted QR
// factorisation of J, never from J^T J itself (whose condition number is the
// square of J's): with J Pi = Q R, (J^T J)^-1 = Pi (R^T R)^-1 Pi^T.
//
// The result goes into the L area of V as a packed lower triangle in the
// order of the parameters, and IV(26) gets its subscript; IV(26) = -1 when
// the factorisation found J rank-deficient (exact zeros only: nearly
// dependent columns give very large variances instead).
#pragma once

#include "fit/engine_arrays.h"

// code is set to 4 (done): with the requests QARTO makes the computation
// always finishes in one call.  A request IV(15) of 0 computes nothing.
void compute_covariance(int& code, const double* d, IntegerArray iv, double* j, int n, int nn,
                        int p, const double* r, RealArray v, double* x);
