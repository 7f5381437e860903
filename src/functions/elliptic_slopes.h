// elliptic_slopes.h - the derivative rules of the elliptic integrals EI1,
// EI2, EIC1 and EIC2, both angles in the angle unit.
//
// In the amplitude phi the slopes are the integrands, exact:
// 1 / sqrt(1 - k^2 sin^2 phi) for F and its square root's reciprocal for
// E, where the integrals are incomplete, and 0 from the amplitude on where
// they give the complete integral, whatever the amplitude.  In the modular
// angle, central differences of the integral (functions/central_difference.h)
// with a step of 0.003 radians, narrowed near k = 1 to keep the
// logarithmic singularity of the complete integrals out of it.
#pragma once

void ei1_partials(double alpha, double phi, double, double, double value, double* partials);
void ei2_partials(double alpha, double phi, double, double, double value, double* partials);
void eic1_partials(double alpha, double, double, double, double value, double* partials);
void eic2_partials(double alpha, double, double, double, double value, double* partials);
