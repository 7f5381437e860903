// distribution_tails.h - Student t and F tail probabilities and quantiles to
// about 1e-12, for the values a program reads back (the results file, the
// bands and diagnostics of the fit).
//
// The listing keeps its own, shorter routines (special_functions.h) and the
// values they print; these are separate so that neither changes the other.
//
// The regularized incomplete beta function I_x(a, b) is the continued
// fraction of Abramowitz & Stegun 26.5.8, evaluated by the modified Lentz
// method (Lentz 1976; Thompson & Barnett, J. Comput. Phys. 64 (1986) 490),
// on the side of the symmetry I_x(a, b) = 1 - I_{1-x}(b, a) where it
// converges quickly.  Both x and 1 - x are passed so that neither is formed
// by a subtraction that loses digits.  The quantiles solve the tail equation
// by Newton steps on the density, kept inside a bisection bracket.
#pragma once

// I_x(a, b) for a, b > 0, 0 <= x <= 1, with y = 1 - x given exactly by the
// caller; NaN for arguments outside that range.
double regularized_beta(double a, double b, double x, double y);

// P(T > t) for Student's t with `freedom` > 0 degrees of freedom.
double t_upper_tail(double t, double freedom);
// Twice the upper tail at |t|: the two-sided probability of |T| >= |t|.
double t_two_sided(double t, double freedom);
// The t with P(T > t) = q, for 0 < q < 1; +-Inf at q 0 and 1, NaN outside.
double t_quantile_upper(double q, double freedom);

// P(F > f) for the F distribution with d1 and d2 degrees of freedom.
double f_upper_tail(double f, double d1, double d2);
