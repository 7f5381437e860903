// special_functions.h - the special functions of the model language and of
// the probability values in the reports.
//
// The algorithms are the classic ones, with their constants, iteration limits
// and tolerances kept as given below, since they set the accuracy that the
// listings show:
//
// - reciprocal gamma: the power series 1/G(x) = sum c_k x^k with the 26
//   coefficients of Abramowitz & Stegun 6.1.34 (16 decimals), after the
//   reduction 1/G(x) = 1/((x-1) G(x-1)) down to x <= 2 and, for negative x,
//   1/G(x) = x / G(x+1) up to x >= 0 (so the poles 0, -1, -2 ... give exactly 0);
//   relative error about 2e-8 near x = 2;
// - log gamma: Lanczos' six-term formula as in Numerical Recipes (gammln),
//   absolute error below about 2e-10 for x > 0;
// - incomplete gamma P(a, x): the series below x = a + 1 and the Legendre
//   continued fraction above it (Numerical Recipes gser and gcf), at most 400
//   terms, relative tolerance 3e-7; the error function is P(1/2, x^2);
// - incomplete beta I_x(a, b): the Numerical Recipes continued fraction
//   (betacf), at most 120 iterations, relative tolerance 3e-7; the t and F
//   distributions are built on it, and the inverse t bisects the t
//   distribution to 0.0001;
// - elliptic integrals: Bulirsch's el2 (general incomplete) and cel (general
//   complete) with tolerance 3e-8 on the arithmetic-geometric mean; Legendre's
//   F, E, K and E(k) are the EI1, EI2, EIC1 and EIC2 entries, whose angles
//   are in the angle unit (functions/angles.h);
// - inverse normal: the Cephes ndtri rational approximations (coefficient
//   tables P0/Q0, P1/Q1, P2/Q2), accurate to a few units in the last place.
//
// Errors go through the function report (functions/function_report.h),
// which is the interpreter's run-time report: with the current source line
// inside a run, plain outside one.  The inverse normal reports its domain
// error on the screen only, through math_error, and does not stop the run.  Every routine
// keeps its work in local doubles and allocates nothing.
#pragma once

#include <cstdint>

// 1/G(x); exactly 0 at 0, -1, -2, ...  Beyond x = 180 the value underflows
// to 0; below x = -180 it is NaN (it has no double value there).
double reciprocal_gamma(double x);
// ln G(x) for x > 0.
double ln_gamma(double x);
// The Chebyshev polynomial T_n(x), n >= 0 (a negative n gives T_{-n}).
double chebyshev(std::int16_t n, double x);

// The series for P(a, x), for x < a + 1: false after "a too large or itmax
// too small in routine gser\n" when 400 terms do not converge.
bool gamma_series(double a, double x, double& p);
// The continued fraction for Q(a, x) = 1 - P(a, x), for x >= a + 1: false
// after "a too large, itmax too small in gcf\n" without convergence in 400 steps.
bool gamma_continued_fraction(double a, double x, double& q);
// The regularised lower incomplete gamma P(a, x), a > 0, x >= 0; outside that
// "Invalid argument to gammp\n".  The value is 0 after any of its messages.
double gamma_p(double a, double x);
// erf(x) = sign(x) P(1/2, x^2); NaN gives NaN and |x| >= 6 gives +-1 at once
// (the series and fraction give exactly +-1 there too).
double error_function(double x);
// The standard normal distribution function (erf(x / sqrt 2) + 1) / 2.
double normal_area(double x);

// The continued fraction of the incomplete beta function (120 iterations at
// most, no message when they do not converge).
double beta_continued_fraction(double a, double b, double x);
// The regularised incomplete beta I_x(a, b); -1 (no message) when x is outside 0 to 1.
double incomplete_beta(double a, double b, double x);
// Student's t distribution function at |t| with nu degrees of freedom.
double t_distribution(double t, double nu);
// The probability that the F statistic with nu1 and nu2 degrees of freedom exceeds f.
double f_distribution(double f, double nu1, double nu2);
// The t at which t_distribution(t, nu) reaches p, for 0.5 < p < 1, to about
// 0.0001.  p <= 0.5 gives 0, p >= 1 infinity and NaN gives NaN.
double inverse_t(double p, double nu);

// Bulirsch's general incomplete elliptic integral
// el2(x, kc, a, b) = integral from 0 to atan x of
//     (a + b tan^2 t) / ((1 + tan^2 t) sqrt((1 + tan^2 t)(1 + kc^2 tan^2 t))) dt.
double elliptic_general(double x, double kc, double a, double b);
// Bulirsch's general complete elliptic integral cel(kc, p, a, b), p > 0.
// kc = 0 (where the integral diverges) gives infinity; NaN, an infinite kc or
// p <= 0 gives NaN.
double elliptic_complete(double kc, double p, double a, double b);
// EI1 and EI2 give the complete integrals from this amplitude (radians) on,
// and integrate with a complementary modulus sqrt(1 - k^2) of at least the
// second constant.
constexpr double ELLIPTIC_COMPLETE_AMPLITUDE = 1.5707963267948866;
constexpr double ELLIPTIC_LEAST_COMPLEMENT = 1e-14;
// Legendre's F(phi, k) with k = sin alpha (EI1); alpha and phi in the angle
// unit.  From phi = 1.5707963267948866 radians on, the value is EIC1(alpha).
// "Error: Invalid first argument to EI1 function\n" (value 0) when 1 - k^2 < 0.
double elliptic_ei1(double alpha, double phi);
// Legendre's E(phi, k) with k = sin alpha (EI2); the complete case is
// EIC2(alpha).  "Error: Invalid first argument to EI2 function\n" when 1 - k^2 < 0.
double elliptic_ei2(double alpha, double phi);
// The complete integral K(k) with k = sin alpha (EIC1); 0 after
// "Error: Invalid argument to EIC1 function\n" when k^2 >= 1.
double elliptic_eic1(double alpha);
// The complete integral E(k) with k = sin alpha (EIC2); 0 after
// "Error: Invalid argument to EIC2 function\n" when 1 - k^2 < 0.
double elliptic_eic2(double alpha);

// The x at which the standard normal distribution function is y.  y <= 0
// and y >= 1 report a domain error through math_error and give -DBL_MAX and
// +DBL_MAX.
double inverse_normal(double y);

// Math error codes and the code of the latest math_error (0 before any).
constexpr int MATH_DOMAIN = 1;
constexpr int MATH_SINGULARITY = 2;
constexpr int MATH_OVERFLOW = 3;
constexpr int MATH_UNDERFLOW = 4;
constexpr int MATH_PRECISION_LOSS = 5;
extern int mathErrorCode;
// Writes "\n%s " with the routine name and "%s error\n" with the name of the
// code ("domain", "singularity", "overflow", "underflow", "total loss of
// precision", any other code "unknown") to the screen and remembers the code.
void math_error(const char* routine, int code);
