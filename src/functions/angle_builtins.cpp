// angle_builtins.cpp - the rows of the trigonometric and hyperbolic
// functions, the angle conversions and the coordinate functions.
//
// Arguments are angles in the angle unit and the inverse functions give
// their results in it (functions/angles.h); the hyperbolic functions convert
// their argument as well.  ACOS, ASIN and TAN check their argument at run
// time only; SEC, CSC and COT check the value they divide by at both times,
// with other messages while compiling.
#include <cmath>
#include <limits>

#include "functions/angles.h"
#include "functions/builtin_rules.h"

namespace {

constexpr double HALF_PI = 1.5707963267948966;
constexpr double TWO_PI = 6.283185307179586;
// Past this many turns the bearing is reduced with fmod first, so that the
// turn-by-turn reduction stays short for any finite angle.
constexpr double BEARING_LOOP_LIMIT = 64 * TWO_PI;

double sin_formula(double a, double, double, double) { return std::sin(angle_to_radians(a)); }
double cos_formula(double a, double, double, double) { return std::cos(angle_to_radians(a)); }

double tan_formula(double a, double, double, double) { return std::tan(angle_to_radians(a)); }
FunctionResult tan_run(double a, double b, double c, double d) {
  if (std::fabs(angle_to_radians(a) - HALF_PI) < 1e-20) return failure("TAN function argument = 90 degrees");
  return value_of(tan_formula(a, b, c, d));
}

double acos_formula(double a, double, double, double) { return radians_to_angle(std::acos(a)); }
FunctionResult acos_run(double a, double b, double c, double d) {
  if (a < -1 || a > 1) return failure("ACOS argument not in range -1 to 1");
  return value_of(acos_formula(a, b, c, d));
}

double asin_formula(double a, double, double, double) { return radians_to_angle(std::asin(a)); }
FunctionResult asin_run(double a, double b, double c, double d) {
  if (a < -1 || a > 1) return failure("ASIN argument not in range -1 to 1");
  return value_of(asin_formula(a, b, c, d));
}

double atan_formula(double a, double, double, double) { return radians_to_angle(std::atan(a)); }

// 1 / cos a, or the message when the cosine is exactly 0.
FunctionResult secant(double a, const char* infinite) {
  const double cosine = std::cos(angle_to_radians(a));
  if (cosine == 0) return failure(infinite);
  return value_of(1 / cosine);
}
FunctionResult sec_run(double a, double, double, double) { return secant(a, "SEC function is infinite"); }
FoldResult sec_fold(double a, double, double, double) {
  const FunctionResult r = secant(a, "Invalid argument to secent function");
  return r.failure != nullptr ? fold_error(r.failure) : folded(r.value);
}

FunctionResult cosecant(double a, const char* infinite) {
  const double sine = std::sin(angle_to_radians(a));
  if (sine == 0) return failure(infinite);
  return value_of(1 / sine);
}
FunctionResult csc_run(double a, double, double, double) { return cosecant(a, "CSC function is infinite"); }
FoldResult csc_fold(double a, double, double, double) {
  const FunctionResult r = cosecant(a, "Invalid argument to cosecant function");
  return r.failure != nullptr ? fold_error(r.failure) : folded(r.value);
}

// 1 / tan a; within 1e-10 of a multiple of pi/2 (where the tangent is 0
// or infinite) the value is 0 without a message.
FunctionResult cotangent(double a, const char* infinite) {
  const double x = angle_to_radians(a);
  if (std::fabs(std::fmod(x, HALF_PI)) < 1e-10) return value_of(0);
  const double t = std::tan(x);
  if (t == 0) return failure(infinite);
  return value_of(1 / t);
}
FunctionResult cot_run(double a, double, double, double) { return cotangent(a, "COT function is infinite"); }
FoldResult cot_fold(double a, double, double, double) {
  const FunctionResult r = cotangent(a, "Invalid argument to cotangent function");
  return r.failure != nullptr ? fold_error(r.failure) : folded(r.value);
}

double hav_formula(double a, double, double, double) { return (1 - std::cos(angle_to_radians(a))) * 0.5; }
double cosh_formula(double a, double, double, double) { return std::cosh(angle_to_radians(a)); }
double sinh_formula(double a, double, double, double) { return std::sinh(angle_to_radians(a)); }
double tanh_formula(double a, double, double, double) { return std::tanh(angle_to_radians(a)); }
double deg_formula(double a, double, double, double) { return a * RADIANS_TO_DEGREES; }
double rad_formula(double a, double, double, double) { return a * DEGREES_TO_RADIANS; }

// The bearing of the point (a, b) from the origin, clockwise from the y axis.
double rtopa_formula(double a, double b, double, double) {
  double t = HALF_PI - std::atan2(a, b);
  if (t < 0) t += TWO_PI;
  return radians_to_angle(t);
}
double rtopd_formula(double a, double b, double, double) { return std::sqrt(a * a + b * b); }
double ptorx_formula(double a, double b, double, double) { return b * std::cos(angle_to_radians(a)); }
double ptory_formula(double a, double b, double, double) { return b * std::sin(angle_to_radians(a)); }

// Polar angle and compass bearing map onto each other by the same turn.
double bearing_formula(double a, double, double, double) {
  double t = HALF_PI - angle_to_radians(a);
  if (!std::isfinite(t)) return radians_to_angle(std::numeric_limits<double>::quiet_NaN());
  if (std::fabs(t) > BEARING_LOOP_LIMIT) t = std::fmod(t, TWO_PI);
  while (t < 0) t += TWO_PI;
  while (t >= TWO_PI) t -= TWO_PI;
  return radians_to_angle(t);
}

const BuiltinFunction rows[] = {
    // name    alias    code      arity varying strings run                        fold
    {"SIN",    nullptr, FN_SIN,   1, false, false, unchecked<sin_formula>,     fold_unchecked<sin_formula>},
    {"COS",    nullptr, FN_COS,   1, false, false, unchecked<cos_formula>,     fold_unchecked<cos_formula>},
    {"TAN",    nullptr, FN_TAN,   1, false, false, tan_run,                    fold_unchecked<tan_formula>},
    {"ACOS",   nullptr, FN_ACOS,  1, false, false, acos_run,                   fold_unchecked<acos_formula>},
    {"ASIN",   nullptr, FN_ASIN,  1, false, false, asin_run,                   fold_unchecked<asin_formula>},
    {"ATAN",   nullptr, FN_ATAN,  1, false, false, unchecked<atan_formula>,    fold_unchecked<atan_formula>},
    {"SEC",    nullptr, FN_SEC,   1, false, false, sec_run,                    sec_fold},
    {"CSC",    nullptr, FN_CSC,   1, false, false, csc_run,                    csc_fold},
    {"COT",    nullptr, FN_COT,   1, false, false, cot_run,                    cot_fold},
    {"HAV",    nullptr, FN_HAV,   1, false, false, unchecked<hav_formula>,     fold_unchecked<hav_formula>},
    {"COSH",   nullptr, FN_COSH,  1, false, false, unchecked<cosh_formula>,    fold_unchecked<cosh_formula>},
    {"SINH",   nullptr, FN_SINH,  1, false, false, unchecked<sinh_formula>,    fold_unchecked<sinh_formula>},
    {"TANH",   nullptr, FN_TANH,  1, false, false, unchecked<tanh_formula>,    fold_unchecked<tanh_formula>},
    {"DEG",    nullptr, FN_DEG,   1, false, false, unchecked<deg_formula>,     fold_unchecked<deg_formula>},
    {"RAD",    nullptr, FN_RAD,   1, false, false, unchecked<rad_formula>,     fold_unchecked<rad_formula>},
    {"RTOPA",  nullptr, FN_RTOPA, 2, false, false, unchecked<rtopa_formula>,   fold_unchecked<rtopa_formula>},
    {"RTOPD",  nullptr, FN_RTOPD, 2, false, false, unchecked<rtopd_formula>,   fold_unchecked<rtopd_formula>},
    {"PTORX",  nullptr, FN_PTORX, 2, false, false, unchecked<ptorx_formula>,   fold_unchecked<ptorx_formula>},
    {"PTORY",  nullptr, FN_PTORY, 2, false, false, unchecked<ptory_formula>,   fold_unchecked<ptory_formula>},
    {"PTOC",   nullptr, FN_PTOC,  1, false, false, unchecked<bearing_formula>, fold_unchecked<bearing_formula>},
    {"CTOP",   nullptr, FN_CTOP,  1, false, false, unchecked<bearing_formula>, fold_unchecked<bearing_formula>},
};

}  // namespace

std::span<const BuiltinFunction> angle_builtins() { return rows; }
