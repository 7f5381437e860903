// beta_slopes.h - the derivative rule of BETAI(x, a, b) = I_x(a, b).
//
// In x the slope is the beta density x^(a-1) (1-x)^(b-1) / B(a, b), exact;
// in the shape parameters a and b, for which it has no closed form, central
// differences of the incomplete beta function (functions/central_difference.h)
// with a step of 1% of the scale on which the function varies.
#pragma once

void betai_partials(double x, double a, double b, double, double value, double* partials);
