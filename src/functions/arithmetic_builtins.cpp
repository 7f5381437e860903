// arithmetic_builtins.cpp - the rows of the exponential, logarithmic and
// arithmetic functions and of RANDOM.
//
// The logarithms and the square root check their argument both at run time
// and while compiling, each time with a message of its own; EXP checks only
// at run time, where an argument below -700 gives exactly 0.
//
// Each row has the derivative of its formula.  At a kink the derivative is
// the one a small increase of the first argument sees: ABS(0) has slope +1;
// MAX(a, a) takes a's derivative and MIN(a, a) b's, as MAX(a + h, a) is
// a + h and MIN(a + h, a) is a.  MOD has slope 1 in a; where it jumps, its
// derivative is that of the piece whose value it gives.
#include <cmath>

#include "functions/builtin_rules.h"
#include "functions/checked_exp.h"
#include "platform/random.h"

namespace {

constexpr double NORMAL_DENSITY_FACTOR = 0.39894228034270457;
constexpr double SQRT_TWO_PI = 2.5066282746310002;
constexpr double LOG2_E = 1.4426950408889632;
constexpr double LOG10_E = 0.4342944819032518;
constexpr double RANDOM_SCALE = 3.051850947599719e-05;

double exp_formula(double a, double, double, double) { return std::exp(a); }
FunctionResult exp_run(double a, double, double, double) { return checked_exp(a); }
// Below -700 the value is 0, and so is the slope of that piece.
void exp_partials(double, double, double, double, double value, double* p) { set_partials(p, value); }

double abs_formula(double a, double, double, double) { return std::fabs(a); }
void abs_partials(double a, double, double, double, double, double* p) { set_partials(p, a < 0 ? -1 : 1); }

double ln_formula(double a, double, double, double) { return std::log(a); }
FunctionResult ln_run(double a, double b, double c, double d) {
  if (a <= 0) return failure("attempt to take log of zero or negative");
  return value_of(ln_formula(a, b, c, d));
}
FoldResult ln_fold(double a, double b, double c, double d) {
  if (a <= 0) return fold_error("Attempt to take log of negative or zero value");
  return folded(ln_formula(a, b, c, d));
}
void ln_partials(double a, double, double, double, double, double* p) { set_partials(p, 1 / a); }

double log10_formula(double a, double, double, double) { return std::log10(a); }
FunctionResult log10_run(double a, double b, double c, double d) {
  if (a <= 0) return failure("attempt to take log of zero or negative");
  return value_of(log10_formula(a, b, c, d));
}
FoldResult log10_fold(double a, double b, double c, double d) {
  if (a <= 0) return fold_error("Attempt to take log10 of negative or zero value");
  return folded(log10_formula(a, b, c, d));
}
void log10_partials(double a, double, double, double, double, double* p) { set_partials(p, LOG10_E / a); }

double log2_formula(double a, double, double, double) { return std::log(a) * LOG2_E; }
FunctionResult log2_run(double a, double b, double c, double d) {
  if (a <= 0) return failure("attempt to take log2 of zero or negative");
  return value_of(log2_formula(a, b, c, d));
}
FoldResult log2_fold(double a, double b, double c, double d) {
  if (a <= 0) return fold_error("Attempt to take log of negative or zero number");
  return folded(log2_formula(a, b, c, d));
}
void log2_partials(double a, double, double, double, double, double* p) { set_partials(p, LOG2_E / a); }

constexpr const char* NEGATIVE_SQUARE_ROOT = "Attempt to take square root of negative number";
double sqrt_formula(double a, double, double, double) { return std::sqrt(a); }
FunctionResult sqrt_run(double a, double b, double c, double d) {
  if (a < 0) return failure(NEGATIVE_SQUARE_ROOT);
  return value_of(sqrt_formula(a, b, c, d));
}
FoldResult sqrt_fold(double a, double b, double c, double d) {
  if (a < 0) return fold_error(NEGATIVE_SQUARE_ROOT);
  return folded(sqrt_formula(a, b, c, d));
}
// Infinite at 0, where the square root's slope is.
void sqrt_partials(double, double, double, double, double value, double* p) { set_partials(p, 0.5 / value); }

double normal_formula(double a, double, double, double) { return std::exp(-0.5 * a * a) * NORMAL_DENSITY_FACTOR; }
// An underflowed density has slope 0, also at an infinite a.
void normal_partials(double a, double, double, double, double value, double* p) {
  set_partials(p, value == 0 ? 0 : -a * value);
}

// The normal density at a with mean b and standard deviation c.
double npd_formula(double a, double b, double c, double) {
  const double u = a - b;
  return std::exp(-(u * u) / (2 * c * c)) / (c * SQRT_TWO_PI);
}
// With z = (a - b) / c: -z/c, z/c and (z^2 - 1)/c times the density.  Where
// the density has underflowed to 0 so have its slopes, and the factors,
// which may overflow there, are not formed.
void npd_partials(double a, double b, double c, double, double value, double* p) {
  if (value == 0) return set_partials(p, 0);
  const double z = (a - b) / c;
  const double slope = value * z / c;
  set_partials(p, -slope, slope, value * (z * z - 1) / c);
}

double max_formula(double a, double b, double, double) { return b > a ? b : a; }
double min_formula(double a, double b, double, double) { return b < a ? b : a; }
double step_formula(double a, double b, double, double) { return a <= b ? 1 : 0; }
double pulse_formula(double a, double b, double c, double) { return a <= b && b <= c ? 1 : 0; }
double sel_formula(double a, double b, double c, double d) { return a < b ? c : d; }
double mod_formula(double a, double b, double, double) { return b == 0 ? a : std::fmod(a, b); }
double floor_formula(double a, double, double, double) { return std::floor(a); }
double ceil_formula(double a, double, double, double) { return std::ceil(a); }
double round_formula(double a, double, double, double) { return a >= 0 ? std::floor(a + 0.5) : std::ceil(a - 0.5); }

void max_partials(double a, double b, double, double, double, double* p) {
  if (b > a) return set_partials(p, 0, 1);
  set_partials(p, 1, 0);
}
void min_partials(double a, double b, double, double, double, double* p) {
  if (a < b) return set_partials(p, 1, 0);
  set_partials(p, 0, 1);
}
void sel_partials(double a, double b, double, double, double, double* p) {
  if (a < b) return set_partials(p, 0, 0, 1, 0);
  set_partials(p, 0, 0, 0, 1);
}
// MOD(a, b) = a - n b with the whole quotient n = (a - MOD(a, b)) / b, so
// the slope in b is -n; with b = 0 the value is a itself.
void mod_partials(double a, double b, double, double, double value, double* p) {
  if (b == 0) return set_partials(p, 1, 0);
  set_partials(p, 1, -std::round((a - value) / b));
}

FunctionResult random_run(double, double, double, double) { return value_of(next_random() * RANDOM_SCALE); }

const BuiltinFunction rows[] = {
    // name    alias    code       arity varying strings run                   fold                            derivative
    {"EXP",    nullptr, FN_EXP,    1, false, false, exp_run,                   fold_unchecked<exp_formula>,    exp_partials},
    {"ABS",    "FABS",  FN_ABS,    1, false, false, unchecked<abs_formula>,    fold_unchecked<abs_formula>,    abs_partials},
    {"LN",     "LOG",   FN_LN,     1, false, false, ln_run,                    ln_fold,                        ln_partials},
    {"LOG10",  nullptr, FN_LOG10,  1, false, false, log10_run,                 log10_fold,                     log10_partials},
    {"LOG2",   nullptr, FN_LOG2,   1, false, false, log2_run,                  log2_fold,                      log2_partials},
    {"SQRT",   nullptr, FN_SQRT,   1, false, false, sqrt_run,                  sqrt_fold,                      sqrt_partials},
    {"NORMAL", nullptr, FN_NORMAL, 1, false, false, unchecked<normal_formula>, fold_unchecked<normal_formula>, normal_partials},
    {"NPD",    nullptr, FN_NPD,    3, false, false, unchecked<npd_formula>,    fold_unchecked<npd_formula>,    npd_partials},
    {"MAX",    nullptr, FN_MAX,    2, false, false, unchecked<max_formula>,    fold_unchecked<max_formula>,    max_partials},
    {"MIN",    nullptr, FN_MIN,    2, false, false, unchecked<min_formula>,    fold_unchecked<min_formula>,    min_partials},
    {"STEP",   nullptr, FN_STEP,   2, false, false, unchecked<step_formula>,   fold_unchecked<step_formula>,   zero_partials},
    {"PULSE",  nullptr, FN_PULSE,  3, false, false, unchecked<pulse_formula>,  fold_unchecked<pulse_formula>,  zero_partials},
    {"SEL",    nullptr, FN_SEL,    4, false, false, unchecked<sel_formula>,    fold_unchecked<sel_formula>,    sel_partials},
    {"MOD",    nullptr, FN_MOD,    2, false, false, unchecked<mod_formula>,    fold_unchecked<mod_formula>,    mod_partials},
    {"FLOOR",  "INT",   FN_FLOOR,  1, false, false, unchecked<floor_formula>,  fold_unchecked<floor_formula>,  zero_partials},
    {"CEIL",   nullptr, FN_CEIL,   1, false, false, unchecked<ceil_formula>,   fold_unchecked<ceil_formula>,   zero_partials},
    {"ROUND",  nullptr, FN_ROUND,  1, false, false, unchecked<round_formula>,  fold_unchecked<round_formula>,  zero_partials},
    {"RANDOM", nullptr, FN_RANDOM, 0, true,  false, random_run,                nullptr,                        zero_partials},
};

}  // namespace

std::span<const BuiltinFunction> arithmetic_builtins() { return rows; }
