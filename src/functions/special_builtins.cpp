// special_builtins.cpp - the rows of the gamma, beta, error, Bessel,
// Chebyshev and elliptic functions of the model language.
//
// The formulas are the special functions (functions/special_functions.h);
// the rows add the checks.  The compile-time checks differ from the run's
// here more than anywhere: other messages and, for FAC, another range; an
// order out of range leaves the call for the run, which reports it; CHEBY
// truncates its order as written while compiling, but only after adding
// 0.00001 at run time.
#include <math.h>  // j0, j1, jn, y0, y1, yn are POSIX, outside namespace std

#include <cstdint>

#include "functions/builtin_rules.h"
#include "functions/special_functions.h"

namespace {

constexpr const char* ORDER_OUT_OF_RANGE = "Function argument out of range";
constexpr const char* BESSEL_DOMAIN_WHILE_COMPILING = "Argument to Bessel function is negative or zero";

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

double j0_formula(double a, double, double, double) { return ::j0(a); }
double j1_formula(double a, double, double, double) { return ::j1(a); }

double y0_formula(double a, double, double, double) { return ::y0(a); }
FunctionResult y0_run(double a, double b, double c, double d) {
  if (a <= 0) return failure("Argument to Y0 function is negative or zero");
  return value_of(y0_formula(a, b, c, d));
}
FoldResult y0_fold(double a, double b, double c, double d) {
  if (a <= 0) return fold_error_to_zero(BESSEL_DOMAIN_WHILE_COMPILING);
  return folded(y0_formula(a, b, c, d));
}

double y1_formula(double a, double, double, double) { return ::y1(a); }
FunctionResult y1_run(double a, double b, double c, double d) {
  if (a <= 0) return failure("Argument to Y1 function is negative or zero");
  return value_of(y1_formula(a, b, c, d));
}
FoldResult y1_fold(double a, double b, double c, double d) {
  if (a <= 0) return fold_error_to_zero(BESSEL_DOMAIN_WHILE_COMPILING);
  return folded(y1_formula(a, b, c, d));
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

// CHEBY(n, x), also named T.
FunctionResult cheby_run(double a, double b, double, double) {
  // The small addition keeps an order computed as 2.9999999 from becoming 2.
  const double order = a + 0.00001;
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

// The elliptic integrals report an invalid modulus themselves, through the
// function report, at either time.
double ei1_formula(double a, double b, double, double) { return elliptic_ei1(a, b); }
double ei2_formula(double a, double b, double, double) { return elliptic_ei2(a, b); }
double eic1_formula(double a, double, double, double) { return elliptic_eic1(a); }
double eic2_formula(double a, double, double, double) { return elliptic_eic2(a); }

const BuiltinFunction rows[] = {
    // name     alias    code         arity varying strings run                       fold
    {"GAMMA",   nullptr, FN_GAMMA,    1, false, false, gamma_run,                  gamma_fold},
    {"GAMMAI",  nullptr, FN_GAMMAI,   1, false, false, gammai_run,                 gammai_fold},
    {"GAMMALN", nullptr, FN_GAMMALN,  1, false, false, gammaln_run,                gammaln_fold},
    {"FAC",     nullptr, FN_FAC,      1, false, false, fac_run,                    fac_fold},
    {"BETAI",   nullptr, FN_BETAI,    3, false, false, betai_run,                  betai_fold},
    {"ERF",     nullptr, FN_ERF,      1, false, false, unchecked<erf_formula>,     fold_unchecked<erf_formula>},
    {"PAREA",   nullptr, FN_PAREA,    1, false, false, unchecked<parea_formula>,   fold_unchecked<parea_formula>},
    {"J0",      nullptr, FN_J0,       1, false, false, unchecked<j0_formula>,      fold_unchecked<j0_formula>},
    {"J1",      nullptr, FN_J1,       1, false, false, unchecked<j1_formula>,      fold_unchecked<j1_formula>},
    {"JN",      nullptr, FN_JN,       2, false, false, jn_run,                     jn_fold},
    {"Y0",      nullptr, FN_Y0,       1, false, false, y0_run,                     y0_fold},
    {"Y1",      nullptr, FN_Y1,       1, false, false, y1_run,                     y1_fold},
    {"YN",      nullptr, FN_YN,       2, false, false, yn_run,                     yn_fold},
    {"CHEBY",   "T",     FN_CHEBY,    2, false, false, cheby_run,                  cheby_fold},
    {"EI1",     nullptr, FN_EI1,      2, false, false, unchecked<ei1_formula>,     fold_unchecked<ei1_formula>},
    {"EI2",     nullptr, FN_EI2,      2, false, false, unchecked<ei2_formula>,     fold_unchecked<ei2_formula>},
    {"EIC1",    nullptr, FN_EIC1,     1, false, false, unchecked<eic1_formula>,    fold_unchecked<eic1_formula>},
    {"EIC2",    nullptr, FN_EIC2,     1, false, false, unchecked<eic2_formula>,    fold_unchecked<eic2_formula>},
};

}  // namespace

std::span<const BuiltinFunction> special_builtins() { return rows; }
