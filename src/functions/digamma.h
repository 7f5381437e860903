// digamma.h - the digamma function psi(x) = G'(x) / G(x), the slope of
// ln G, for the derivatives of the gamma functions.
//
// For x >= 10 the asymptotic series ln x - 1/(2x) - sum B_2k / (2k x^2k)
// (Abramowitz & Stegun 6.3.18) to the term in x^-14; below that the
// recurrence psi(x) = psi(x + 1) - 1/x, and for x < 0 the reflection
// psi(x) = psi(1 - x) - pi cot(pi x) (6.3.7).  The relative error is a few
// units in the last place except near the zero at 1.4616..., where the
// absolute error is.
#pragma once

// psi(x); NaN at the poles 0, -1, -2, ... and at -infinity.
double digamma(double x);
