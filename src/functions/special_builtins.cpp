// special_builtins.cpp - the rows of the gamma, beta, error, Bessel,
// Chebyshev and elliptic functions of the model language.
//
// The formulas are the special functions (functions/special_functions.h);
// the rows add the checks.  The compile-time checks differ from the run's
// here more than anywhere: other messages and, for FAC, another range; an
// order out of range leaves the call for the run, which reports it; CHEBY
// truncates its order as written while compiling, but only after adding
// 0.00001 at run time.
//
// Each row has the derivative of its function: the gamma functions' from
// the digamma function, ERF's and PAREA's the densities, the Bessel
// functions' from the recurrences of their orders, CHEBY's n U(n-1); BETAI
// and the elliptic integrals have theirs in files of their own, where some
// arguments are differenced numerically.  The orders of CHEBY, JN and YN are
// truncated to whole numbers: their derivative in the order is 0.
#include <math.h>  // j0, j1, jn, y0, y1, yn are POSIX, outside namespace std

#include <cmath>
#include <cstdint>

#include "functions/beta_slopes.h"
#include "functions/builtin_rules.h"
#include "functions/digamma.h"
#include "functions/elliptic_slopes.h"
#include "functions/special_functions.h"

namespace {

constexpr const char* ORDER_OUT_OF_RANGE = "Function argument out of range";
constexpr const char* BESSEL_DOMAIN_WHILE_COMPILING = "Argument to Bessel function is negative or zero";
constexpr double TWO_OVER_SQRT_PI = 1.1283791670955126;
constexpr double ONE_OVER_SQRT_TWO_PI = 0.3989422804014327;
// The run adds this to CHEBY's order before truncating it.
constexpr double CHEBY_ORDER_NUDGE = 0.00001;

// Whether a function order (CHEBY, T, JN, YN) has a 16-bit integer form:
// NaN and values whose truncation lies outside -32768 to 32767 have none.
bool order_in_range(double order) {
  // NaN fails both comparisons; in range, the truncation fits a 16-bit integer.
  return order > -32769.0 && order < 32768.0;
}

// A fold rule from a rule that gives a value or a compile error.
FoldResult as_fold(const FunctionResult& r) { return r.failure != nullptr ? fold_error(r.failure) : folded(r.value); }

// GAMMA, GAMMAI and FAC: the range of the argument and whether the
// reciprocal gamma function is 0 (a pole), each with its message.
FunctionResult gamma_of(double a, const char* outOfRange, const char* infinite) {
  if (a < -4 || a > 170) return failure(outOfRange);
  const double reciprocal = reciprocal_gamma(a);
  if (reciprocal == 0) return failure(infinite);
  return value_of(1 / reciprocal);
}
FunctionResult gamma_run(double a, double, double, double) {
  return gamma_of(a, "Gamma function argument out of range", "Gamma function is infinite");
}
FoldResult gamma_fold(double a, double, double, double) {
  return as_fold(gamma_of(a, "Gamma function argument out of range", "Gamma function argument out of range"));
}
// G'(a) = G(a) psi(a).
void gamma_partials(double a, double, double, double, double value, double* p) { set_partials(p, value * digamma(a)); }

FunctionResult gammai_of(double a, const char* outOfRange) {
  if (a < -4 || a > 170) return failure(outOfRange);
  return value_of(reciprocal_gamma(a));
}
FunctionResult gammai_run(double a, double, double, double) {
  return gammai_of(a, "Gammai function argument out of range");
}
FoldResult gammai_fold(double a, double, double, double) {
  return as_fold(gammai_of(a, "Gamma function argument out of range"));
}
// (1/G)'(a) = -psi(a) / G(a), whose limit at the zeros a = -n of 1/G is
// (-1)^n n!; past n = 170 that has no double value, as the run never asks.
void gammai_partials(double a, double, double, double, double value, double* p) {
  if (a <= 0 && a >= -170 && a == std::floor(a)) {
    double factorial = 1;
    for (double k = 2; k <= -a; k += 1) factorial *= k;
    return set_partials(p, std::fmod(a, 2) == 0 ? factorial : -factorial);
  }
  set_partials(p, -value * digamma(a));
}

// The run allows -5 to 169, the compiler the range of GAMMA.
FunctionResult factorial_of(double a, double lowest, double highest, const char* outOfRange, const char* infinite) {
  if (a < lowest || a > highest) return failure(outOfRange);
  const double reciprocal = reciprocal_gamma(a + 1);
  if (reciprocal == 0) return failure(infinite);
  return value_of(1 / reciprocal);
}
FunctionResult fac_run(double a, double, double, double) {
  return factorial_of(a, -5, 169, "Factorial function argument out of range", "Factorial function is infinite");
}
FoldResult fac_fold(double a, double, double, double) {
  return as_fold(factorial_of(a, -4, 170, "Invalid argument to factorial function",
                              "Invalid argument to inverse gamma function"));
}
void fac_partials(double a, double, double, double, double value, double* p) {
  set_partials(p, value * digamma(a + 1));
}

constexpr const char* GAMMALN_DOMAIN = "Invalid argument to gammln function";
double gammaln_formula(double a, double, double, double) { return ln_gamma(a); }
FunctionResult gammaln_run(double a, double b, double c, double d) {
  if (a <= 0) return failure(GAMMALN_DOMAIN);
  return value_of(gammaln_formula(a, b, c, d));
}
FoldResult gammaln_fold(double a, double b, double c, double d) {
  if (a <= 0) return fold_error_to_zero(GAMMALN_DOMAIN);
  return folded(gammaln_formula(a, b, c, d));
}
void gammaln_partials(double a, double, double, double, double, double* p) { set_partials(p, digamma(a)); }

// BETAI(x, a, b): the first failed check's message, or null.
const char* betai_domain(double x, double a, double b) {
  if (x < 0 || x > 1) return "Invalid x value for BETAI function";
  if (a <= 0) return "Invalid a argument for BETAI function";
  if (b <= 0) return "Invalid b argument for BETAI function";
  return nullptr;
}
double betai_formula(double a, double b, double c, double) { return incomplete_beta(b, c, a); }
FunctionResult betai_run(double a, double b, double c, double d) {
  if (const char* message = betai_domain(a, b, c)) return failure(message);
  return value_of(betai_formula(a, b, c, d));
}
FoldResult betai_fold(double a, double b, double c, double d) {
  if (const char* message = betai_domain(a, b, c)) return fold_error_to_zero(message);
  return folded(betai_formula(a, b, c, d));
}

double erf_formula(double a, double, double, double) { return error_function(a); }
double parea_formula(double a, double, double, double) { return normal_area(a); }
void erf_partials(double a, double, double, double, double, double* p) {
  set_partials(p, TWO_OVER_SQRT_PI * std::exp(-a * a));
}
void parea_partials(double a, double, double, double, double, double* p) {
  set_partials(p, ONE_OVER_SQRT_TWO_PI * std::exp(-0.5 * a * a));
}

double j0_formula(double a, double, double, double) { return ::j0(a); }
void j0_partials(double a, double, double, double, double, double* p) { set_partials(p, -::j1(a)); }
double j1_formula(double a, double, double, double) { return ::j1(a); }
// J1' = J0 - J1/x, whose limit at 0 is 1/2; below 1e-150, where J1/x
// would lose its digits to underflow, it is 1/2 to the last place.
void j1_partials(double a, double, double, double, double value, double* p) {
  set_partials(p, std::fabs(a) < 1e-150 ? 0.5 : ::j0(a) - value / a);
}

double y0_formula(double a, double, double, double) { return ::y0(a); }
FunctionResult y0_run(double a, double b, double c, double d) {
  if (a <= 0) return failure("Argument to Y0 function is negative or zero");
  return value_of(y0_formula(a, b, c, d));
}
FoldResult y0_fold(double a, double b, double c, double d) {
  if (a <= 0) return fold_error_to_zero(BESSEL_DOMAIN_WHILE_COMPILING);
  return folded(y0_formula(a, b, c, d));
}
void y0_partials(double a, double, double, double, double, double* p) { set_partials(p, -::y1(a)); }

double y1_formula(double a, double, double, double) { return ::y1(a); }
FunctionResult y1_run(double a, double b, double c, double d) {
  if (a <= 0) return failure("Argument to Y1 function is negative or zero");
  return value_of(y1_formula(a, b, c, d));
}
FoldResult y1_fold(double a, double b, double c, double d) {
  if (a <= 0) return fold_error_to_zero(BESSEL_DOMAIN_WHILE_COMPILING);
  return folded(y1_formula(a, b, c, d));
}
void y1_partials(double a, double, double, double, double value, double* p) {
  set_partials(p, ::y0(a) - value / a);
}

// JN(n, x) and YN(n, x): the order is checked before it becomes an integer.
FunctionResult jn_run(double a, double b, double, double) {
  if (!order_in_range(a)) return failure(ORDER_OUT_OF_RANGE);
  return value_of(::jn(static_cast<int>(a), b));
}
FoldResult jn_fold(double a, double b, double, double) {
  if (!order_in_range(a)) return left_for_run();
  return folded(::jn(static_cast<int>(a), b));
}
// J_n' = (J_(n-1) - J_(n+1)) / 2 for every whole n, and the same for Y;
// the halves are taken first so that the difference cannot overflow.
// The run has checked the order; the rules check it again before
// converting it, as they are called on their own too.
void jn_partials(double a, double b, double, double, double, double* p) {
  if (!order_in_range(a)) return set_partials(p, 0, std::nan(""));
  const int n = static_cast<int>(a);
  set_partials(p, 0, 0.5 * ::jn(n - 1, b) - 0.5 * ::jn(n + 1, b));
}

FunctionResult yn_run(double a, double b, double, double) {
  if (!order_in_range(a)) return failure(ORDER_OUT_OF_RANGE);
  if (b <= 0) return failure("Argument to YN function is negative or zero");
  return value_of(::yn(static_cast<int>(a), b));
}
FoldResult yn_fold(double a, double b, double, double) {
  if (!order_in_range(a)) return left_for_run();
  if (b <= 0) return fold_error_to_zero(BESSEL_DOMAIN_WHILE_COMPILING);
  return folded(::yn(static_cast<int>(a), b));
}
void yn_partials(double a, double b, double, double, double, double* p) {
  if (!order_in_range(a)) return set_partials(p, 0, std::nan(""));
  const int n = static_cast<int>(a);
  set_partials(p, 0, 0.5 * ::yn(n - 1, b) - 0.5 * ::yn(n + 1, b));
}

// CHEBY(n, x), also named T.
FunctionResult cheby_run(double a, double b, double, double) {
  // The small addition keeps an order computed as 2.9999999 from becoming 2.
  const double order = a + CHEBY_ORDER_NUDGE;
  if (!order_in_range(order)) return failure(ORDER_OUT_OF_RANGE);
  const auto n = static_cast<std::int16_t>(order);
  if (n < 0) return failure("Arg 1 (order) negative for Chebyshev function");
  return value_of(chebyshev(n, b));
}
FoldResult cheby_fold(double a, double b, double, double) {
  // Truncated as written here; a negative order is the run's to report.
  if (!order_in_range(a)) return left_for_run();
  const auto n = static_cast<std::int16_t>(a);
  if (n < 0) return left_for_run();
  return folded(chebyshev(n, b));
}
// T_n' = n U_(n-1), with the Chebyshev polynomials of the second kind from
// their recurrence U_(k+1) = 2x U_k - U_(k-1), U_0 = 1, U_1 = 2x.  The
// order is the run's.
void cheby_partials(double a, double x, double, double, double, double* p) {
  if (!order_in_range(a + CHEBY_ORDER_NUDGE)) return set_partials(p, 0, std::nan(""));
  const int n = static_cast<std::int16_t>(a + CHEBY_ORDER_NUDGE);
  double before = 1;
  double last = 2 * x;
  for (int k = 2; k < n; ++k) {
    const double next = 2 * x * last - before;
    before = last;
    last = next;
  }
  const double previous = n == 1 ? 1 : last;  // U_(n-1)
  set_partials(p, 0, n == 0 ? 0 : n * previous);
}

// The elliptic integrals report an invalid modulus themselves, through the
// function report, at either time.
double ei1_formula(double a, double b, double, double) { return elliptic_ei1(a, b); }
double ei2_formula(double a, double b, double, double) { return elliptic_ei2(a, b); }
double eic1_formula(double a, double, double, double) { return elliptic_eic1(a); }
double eic2_formula(double a, double, double, double) { return elliptic_eic2(a); }

const BuiltinFunction rows[] = {
    // name     alias    code        arity varying strings run                  fold                           derivative
    {"GAMMA",   nullptr, FN_GAMMA,   1, false, false, gamma_run,                gamma_fold,                    gamma_partials},
    {"GAMMAI",  nullptr, FN_GAMMAI,  1, false, false, gammai_run,               gammai_fold,                   gammai_partials},
    {"GAMMALN", nullptr, FN_GAMMALN, 1, false, false, gammaln_run,              gammaln_fold,                  gammaln_partials},
    {"FAC",     nullptr, FN_FAC,     1, false, false, fac_run,                  fac_fold,                      fac_partials},
    {"BETAI",   nullptr, FN_BETAI,   3, false, false, betai_run,                betai_fold,                    betai_partials},
    {"ERF",     nullptr, FN_ERF,     1, false, false, unchecked<erf_formula>,   fold_unchecked<erf_formula>,   erf_partials},
    {"PAREA",   nullptr, FN_PAREA,   1, false, false, unchecked<parea_formula>, fold_unchecked<parea_formula>, parea_partials},
    {"J0",      nullptr, FN_J0,      1, false, false, unchecked<j0_formula>,    fold_unchecked<j0_formula>,    j0_partials},
    {"J1",      nullptr, FN_J1,      1, false, false, unchecked<j1_formula>,    fold_unchecked<j1_formula>,    j1_partials},
    {"JN",      nullptr, FN_JN,      2, false, false, jn_run,                   jn_fold,                       jn_partials},
    {"Y0",      nullptr, FN_Y0,      1, false, false, y0_run,                   y0_fold,                       y0_partials},
    {"Y1",      nullptr, FN_Y1,      1, false, false, y1_run,                   y1_fold,                       y1_partials},
    {"YN",      nullptr, FN_YN,      2, false, false, yn_run,                   yn_fold,                       yn_partials},
    {"CHEBY",   "T",     FN_CHEBY,   2, false, false, cheby_run,                cheby_fold,                    cheby_partials},
    {"EI1",     nullptr, FN_EI1,     2, false, false, unchecked<ei1_formula>,   fold_unchecked<ei1_formula>,   ei1_partials},
    {"EI2",     nullptr, FN_EI2,     2, false, false, unchecked<ei2_formula>,   fold_unchecked<ei2_formula>,   ei2_partials},
    {"EIC1",    nullptr, FN_EIC1,    1, false, false, unchecked<eic1_formula>,  fold_unchecked<eic1_formula>,  eic1_partials},
    {"EIC2",    nullptr, FN_EIC2,    1, false, false, unchecked<eic2_formula>,  fold_unchecked<eic2_formula>,  eic2_partials},
};

}  // namespace

std::span<const BuiltinFunction> special_builtins() { return rows; }
