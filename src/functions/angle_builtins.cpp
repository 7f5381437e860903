// angle_builtins.cpp - the rows of the trigonometric and hyperbolic
// functions, the angle conversions and the coordinate functions.
//
// Arguments are angles in the angle unit and the inverse functions give
// their results in it (functions/angles.h); the hyperbolic functions convert
// their argument as well.  ACOS, ASIN and TAN check their argument at run
// time only; SEC, CSC and COT check the value they divide by at both times,
// with other messages while compiling.
//
// Each row has the derivative of its formula in the angle unit: d SIN(a)/da
// is cos a times pi/180 under DEGREES, and d ASIN(a)/da is 180/pi over
// sqrt(1 - a^2).  COT's derivative is -(1 + COT(a)^2) also where its value
// is set to 0.  The bearings and the polar angle take the slope of the
// branch whose value they give, beside a wrap as elsewhere.  RTOPD at the
// origin has slope 1 in each coordinate, as ABS has at 0; RTOPA, whose
// angle has no derivative there, gives infinite slopes.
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

constexpr double INFINITE = std::numeric_limits<double>::infinity();

double sin_formula(double a, double, double, double) { return std::sin(angle_to_radians(a)); }
void sin_partials(double a, double, double, double, double, double* p) {
  set_partials(p, std::cos(angle_to_radians(a)) * radians_per_angle_unit());
}
double cos_formula(double a, double, double, double) { return std::cos(angle_to_radians(a)); }
void cos_partials(double a, double, double, double, double, double* p) {
  set_partials(p, -std::sin(angle_to_radians(a)) * radians_per_angle_unit());
}

double tan_formula(double a, double, double, double) { return std::tan(angle_to_radians(a)); }
FunctionResult tan_run(double a, double b, double c, double d) {
  if (std::fabs(angle_to_radians(a) - HALF_PI) < 1e-20) return failure("TAN function argument = 90 degrees");
  return value_of(tan_formula(a, b, c, d));
}
void tan_partials(double, double, double, double, double value, double* p) {
  set_partials(p, (1 + value * value) * radians_per_angle_unit());
}

// 1 / sqrt(1 - a^2), formed as (1 - a)(1 + a) to keep its digits near
// +-1, where it is infinite.
double inverse_sine_slope(double a) { return angle_units_per_radian() / std::sqrt((1 - a) * (1 + a)); }

double acos_formula(double a, double, double, double) { return radians_to_angle(std::acos(a)); }
FunctionResult acos_run(double a, double b, double c, double d) {
  if (a < -1 || a > 1) return failure("ACOS argument not in range -1 to 1");
  return value_of(acos_formula(a, b, c, d));
}
void acos_partials(double a, double, double, double, double, double* p) { set_partials(p, -inverse_sine_slope(a)); }

double asin_formula(double a, double, double, double) { return radians_to_angle(std::asin(a)); }
FunctionResult asin_run(double a, double b, double c, double d) {
  if (a < -1 || a > 1) return failure("ASIN argument not in range -1 to 1");
  return value_of(asin_formula(a, b, c, d));
}
void asin_partials(double a, double, double, double, double, double* p) { set_partials(p, inverse_sine_slope(a)); }

double atan_formula(double a, double, double, double) { return radians_to_angle(std::atan(a)); }
void atan_partials(double a, double, double, double, double, double* p) {
  set_partials(p, angle_units_per_radian() / (1 + a * a));
}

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
// sec a tan a = sin a / cos^2 a.
void sec_partials(double a, double, double, double, double value, double* p) {
  set_partials(p, value * value * std::sin(angle_to_radians(a)) * radians_per_angle_unit());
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
// -csc a cot a = -cos a / sin^2 a.
void csc_partials(double a, double, double, double, double value, double* p) {
  set_partials(p, -value * value * std::cos(angle_to_radians(a)) * radians_per_angle_unit());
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
// -csc^2 a = -(1 + cot^2 a): -1 at the odd multiples of 90 degrees, where
// the value 0 is the cotangent's, and the same at the even ones, where the
// value 0 stands in for an infinite one.
void cot_partials(double, double, double, double, double value, double* p) {
  set_partials(p, -(1 + value * value) * radians_per_angle_unit());
}

double hav_formula(double a, double, double, double) { return (1 - std::cos(angle_to_radians(a))) * 0.5; }
void hav_partials(double a, double, double, double, double, double* p) {
  set_partials(p, 0.5 * std::sin(angle_to_radians(a)) * radians_per_angle_unit());
}
double cosh_formula(double a, double, double, double) { return std::cosh(angle_to_radians(a)); }
void cosh_partials(double a, double, double, double, double, double* p) {
  set_partials(p, std::sinh(angle_to_radians(a)) * radians_per_angle_unit());
}
double sinh_formula(double a, double, double, double) { return std::sinh(angle_to_radians(a)); }
void sinh_partials(double a, double, double, double, double, double* p) {
  set_partials(p, std::cosh(angle_to_radians(a)) * radians_per_angle_unit());
}
double tanh_formula(double a, double, double, double) { return std::tanh(angle_to_radians(a)); }
// sech^2 x = 4e / (1 + e)^2 with e = exp(-2|x|): 1 - tanh^2 x would lose
// every digit as tanh x nears +-1.
void tanh_partials(double a, double, double, double, double, double* p) {
  const double e = std::exp(-2 * std::fabs(angle_to_radians(a)));
  set_partials(p, 4 * e / ((1 + e) * (1 + e)) * radians_per_angle_unit());
}
double deg_formula(double a, double, double, double) { return a * RADIANS_TO_DEGREES; }
void deg_partials(double, double, double, double, double, double* p) { set_partials(p, RADIANS_TO_DEGREES); }
double rad_formula(double a, double, double, double) { return a * DEGREES_TO_RADIANS; }
void rad_partials(double, double, double, double, double, double* p) { set_partials(p, DEGREES_TO_RADIANS); }

// The bearing of the point (a, b) from the origin, clockwise from the y axis.
double rtopa_formula(double a, double b, double, double) {
  double t = HALF_PI - std::atan2(a, b);
  if (t < 0) t += TWO_PI;
  return radians_to_angle(t);
}
// The angle grows by a/r^2 with b and falls by b/r^2 with a.  The distance
// r comes from hypot, as the squares may overflow or underflow where r does not.
void rtopa_partials(double a, double b, double, double, double, double* p) {
  const double r = std::hypot(a, b);
  if (r == 0) return set_partials(p, INFINITE, INFINITE);
  const double scale = angle_units_per_radian();
  set_partials(p, -(b / r) / r * scale, (a / r) / r * scale);
}
double rtopd_formula(double a, double b, double, double) { return std::sqrt(a * a + b * b); }
void rtopd_partials(double a, double b, double, double, double, double* p) {
  const double r = std::hypot(a, b);
  if (r == 0) return set_partials(p, 1, 1);
  set_partials(p, a / r, b / r);
}
double ptorx_formula(double a, double b, double, double) { return b * std::cos(angle_to_radians(a)); }
void ptorx_partials(double a, double b, double, double, double, double* p) {
  const double x = angle_to_radians(a);
  set_partials(p, -b * std::sin(x) * radians_per_angle_unit(), std::cos(x));
}
double ptory_formula(double a, double b, double, double) { return b * std::sin(angle_to_radians(a)); }
void ptory_partials(double a, double b, double, double, double, double* p) {
  const double x = angle_to_radians(a);
  set_partials(p, b * std::cos(x) * radians_per_angle_unit(), std::sin(x));
}

// Polar angle and compass bearing map onto each other by the same turn.
double bearing_formula(double a, double, double, double) {
  double t = HALF_PI - angle_to_radians(a);
  if (!std::isfinite(t)) return radians_to_angle(std::numeric_limits<double>::quiet_NaN());
  if (std::fabs(t) > BEARING_LOOP_LIMIT) t = std::fmod(t, TWO_PI);
  while (t < 0) t += TWO_PI;
  while (t >= TWO_PI) t -= TWO_PI;
  return radians_to_angle(t);
}
// The turn and the angle unit's two conversions: -1 under RADIANS, and
// the product of the two factors under DEGREES, which is 1 to the last bit or two.
void bearing_partials(double, double, double, double, double, double* p) {
  set_partials(p, -(radians_per_angle_unit() * angle_units_per_radian()));
}

const BuiltinFunction rows[] = {
    // name   alias    code      arity varying strings run                    fold                             derivative
    {"SIN",   nullptr, FN_SIN,   1, false, false, unchecked<sin_formula>,     fold_unchecked<sin_formula>,     sin_partials},
    {"COS",   nullptr, FN_COS,   1, false, false, unchecked<cos_formula>,     fold_unchecked<cos_formula>,     cos_partials},
    {"TAN",   nullptr, FN_TAN,   1, false, false, tan_run,                    fold_unchecked<tan_formula>,     tan_partials},
    {"ACOS",  nullptr, FN_ACOS,  1, false, false, acos_run,                   fold_unchecked<acos_formula>,    acos_partials},
    {"ASIN",  nullptr, FN_ASIN,  1, false, false, asin_run,                   fold_unchecked<asin_formula>,    asin_partials},
    {"ATAN",  nullptr, FN_ATAN,  1, false, false, unchecked<atan_formula>,    fold_unchecked<atan_formula>,    atan_partials},
    {"SEC",   nullptr, FN_SEC,   1, false, false, sec_run,                    sec_fold,                        sec_partials},
    {"CSC",   nullptr, FN_CSC,   1, false, false, csc_run,                    csc_fold,                        csc_partials},
    {"COT",   nullptr, FN_COT,   1, false, false, cot_run,                    cot_fold,                        cot_partials},
    {"HAV",   nullptr, FN_HAV,   1, false, false, unchecked<hav_formula>,     fold_unchecked<hav_formula>,     hav_partials},
    {"COSH",  nullptr, FN_COSH,  1, false, false, unchecked<cosh_formula>,    fold_unchecked<cosh_formula>,    cosh_partials},
    {"SINH",  nullptr, FN_SINH,  1, false, false, unchecked<sinh_formula>,    fold_unchecked<sinh_formula>,    sinh_partials},
    {"TANH",  nullptr, FN_TANH,  1, false, false, unchecked<tanh_formula>,    fold_unchecked<tanh_formula>,    tanh_partials},
    {"DEG",   nullptr, FN_DEG,   1, false, false, unchecked<deg_formula>,     fold_unchecked<deg_formula>,     deg_partials},
    {"RAD",   nullptr, FN_RAD,   1, false, false, unchecked<rad_formula>,     fold_unchecked<rad_formula>,     rad_partials},
    {"RTOPA", nullptr, FN_RTOPA, 2, false, false, unchecked<rtopa_formula>,   fold_unchecked<rtopa_formula>,   rtopa_partials},
    {"RTOPD", nullptr, FN_RTOPD, 2, false, false, unchecked<rtopd_formula>,   fold_unchecked<rtopd_formula>,   rtopd_partials},
    {"PTORX", nullptr, FN_PTORX, 2, false, false, unchecked<ptorx_formula>,   fold_unchecked<ptorx_formula>,   ptorx_partials},
    {"PTORY", nullptr, FN_PTORY, 2, false, false, unchecked<ptory_formula>,   fold_unchecked<ptory_formula>,   ptory_partials},
    {"PTOC",  nullptr, FN_PTOC,  1, false, false, unchecked<bearing_formula>, fold_unchecked<bearing_formula>, bearing_partials},
    {"CTOP",  nullptr, FN_CTOP,  1, false, false, unchecked<bearing_formula>, fold_unchecked<bearing_formula>, bearing_partials},
};

}  // namespace

std::span<const BuiltinFunction> angle_builtins() { return rows; }
