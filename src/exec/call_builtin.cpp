// call_builtin.cpp - the 59 built-in functions with their run-time checks.
//
// A failed check gives the value 0 after its report, and function orders
// are checked before they become integers.  The formulas that the constant
// folder must reproduce exactly live in builtin_shared_value, which both use.
#include "exec/call_builtin.h"

#include <math.h>  // j0, j1, jn, y0, y1, yn are POSIX, outside namespace std

#include <cmath>
#include <cstdint>
#include <limits>

#include "exec/interpreter_state.h"
#include "exec/runtime_error.h"
#include "exec/special_functions.h"
#include "lang/expr_node.h"
#include "base/run_settings.h"
#include "lang/symbols.h"
#include "platform/number_format.h"
#include "platform/random.h"
#include "base/messages.h"

namespace {

constexpr double DEGREES_TO_RADIANS = 0.0174532925199433;
constexpr double RADIANS_TO_DEGREES = 57.29577951308232;
constexpr double HALF_PI = 1.5707963267948966;
constexpr double TWO_PI = 6.283185307179586;
constexpr double SQRT_TWO_PI = 2.5066282746310002;
constexpr double NORMAL_DENSITY_FACTOR = 0.39894228034270457;
constexpr double LOG2_E = 1.4426950408889632;
constexpr double RANDOM_SCALE = 3.051850947599719e-05;
constexpr int PRINTF_VALUES = 10;
// Past this many turns the bearing is reduced with fmod first, so that the
// turn-by-turn reduction stays short for any finite angle.
constexpr double BEARING_LOOP_LIMIT = 64 * TWO_PI;

// Polar angle and compass bearing map onto each other by the same turn.
double bearing(double a) {
  double t = HALF_PI - angle_to_radians(a);
  if (!std::isfinite(t)) return radians_to_angle(std::numeric_limits<double>::quiet_NaN());
  if (std::fabs(t) > BEARING_LOOP_LIMIT) t = std::fmod(t, TWO_PI);
  while (t < 0) t += TWO_PI;
  while (t >= TWO_PI) t -= TWO_PI;
  return radians_to_angle(t);
}

// Reports out of line, so that the functions' own path stays small.
[[gnu::noinline, gnu::cold]] double failed(const char* message) {
  runtime_error(message);
  return 0;
}

// The one-argument functions that models use most, each with its checks,
// so that the interpreter can call them without the dispatch on the code.

double checked_ln(double a) {
  if (a <= 0) return failed("attempt to take log of zero or negative");
  return std::log(a);
}

double checked_log10(double a) {
  if (a <= 0) return failed("attempt to take log of zero or negative");
  return std::log10(a);
}

double checked_sqrt(double a) {
  if (a < 0) return failed("Attempt to take square root of negative number");
  return std::sqrt(a);
}

double absolute(double a) { return std::fabs(a); }
double sine(double a) { return std::sin(angle_to_radians(a)); }
double cosine(double a) { return std::cos(angle_to_radians(a)); }

double call_printf(const ExprNode* node, const double* args, int count) {
  if (count == 0) return failed("Function has too few arguments");
  if (node->firstArg->kind != NK_STRING) return failed("Invalid arguments to function");
  double values[PRINTF_VALUES];
  for (int k = 0; k < PRINTF_VALUES; ++k) values[k] = k + 1 < count ? args[k + 1] : 0;
  write_report(format_printf(node->firstArg->text.c_str(), values, PRINTF_VALUES));
  return 1;
}

double call_return(const double* args, int count) {
  if (count == 0) return failed("Function has too few arguments");
  interpreterState.modelValue = args[0];
  interpreterState.observedValue = count >= 2 ? args[1] : 0;
  interpreterState.stop = true;
  return 0;
}

}  // namespace

double angle_to_radians(double angle) {
  return runSettings.angleDegrees ? angle * DEGREES_TO_RADIANS : angle;
}

double radians_to_angle(double radians) {
  return runSettings.angleDegrees ? radians * RADIANS_TO_DEGREES : radians;
}

OneArgumentFunction one_argument_function(std::uint8_t code) {
  switch (code) {
    case FN_LN: return checked_ln;
    case FN_LOG10: return checked_log10;
    case FN_SQRT: return checked_sqrt;
    case FN_ABS: return absolute;
    case FN_SIN: return sine;
    case FN_COS: return cosine;
    default: return nullptr;
  }
}

double exp_argument_too_large() { return failed("Argument to exp function is too large"); }

bool order_in_range(double order) {
  // NaN fails both comparisons; in range, the truncation fits a 16-bit integer.
  return order > -32769.0 && order < 32768.0;
}

double builtin_shared_value(std::uint8_t code, double a, double b, double c, double d) {
  switch (code) {
    case FN_ACOS: return radians_to_angle(std::acos(a));
    case FN_ASIN: return radians_to_angle(std::asin(a));
    case FN_ATAN: return radians_to_angle(std::atan(a));
    case FN_COS: return std::cos(angle_to_radians(a));
    case FN_EXP: return std::exp(a);
    case FN_ABS: return std::fabs(a);
    case FN_LN: return std::log(a);
    case FN_LOG10: return std::log10(a);
    case FN_SIN: return std::sin(angle_to_radians(a));
    case FN_SQRT: return std::sqrt(a);
    case FN_TAN: return std::tan(angle_to_radians(a));
    case FN_DEG: return a * RADIANS_TO_DEGREES;
    case FN_RAD: return a * DEGREES_TO_RADIANS;
    case FN_HAV: return (1 - std::cos(angle_to_radians(a))) * 0.5;
    case FN_COSH: return std::cosh(angle_to_radians(a));
    case FN_SINH: return std::sinh(angle_to_radians(a));
    case FN_TANH: return std::tanh(angle_to_radians(a));
    case FN_NORMAL: return std::exp(-0.5 * a * a) * NORMAL_DENSITY_FACTOR;
    case FN_MAX: return b > a ? b : a;
    case FN_MIN: return b < a ? b : a;
    case FN_STEP: return a <= b ? 1 : 0;
    case FN_PULSE: return a <= b && b <= c ? 1 : 0;
    case FN_J0: return ::j0(a);
    case FN_J1: return ::j1(a);
    case FN_Y0: return ::y0(a);
    case FN_Y1: return ::y1(a);
    case FN_SEL: return a < b ? c : d;
    case FN_EI1: return elliptic_ei1(a, b);
    case FN_EI2: return elliptic_ei2(a, b);
    case FN_EIC1: return elliptic_eic1(a);
    case FN_EIC2: return elliptic_eic2(a);
    case FN_BETAI: return incomplete_beta(b, c, a);
    case FN_GAMMALN: return ln_gamma(a);
    case FN_PAREA: return normal_area(a);
    case FN_ERF: return error_function(a);
    case FN_LOG2: return std::log(a) * LOG2_E;
    case FN_NPD: {
      const double u = a - b;
      return std::exp(-(u * u) / (2 * c * c)) / (c * SQRT_TWO_PI);
    }
    case FN_RTOPA: {
      double t = HALF_PI - std::atan2(a, b);
      if (t < 0) t += TWO_PI;
      return radians_to_angle(t);
    }
    case FN_RTOPD: return std::sqrt(a * a + b * b);
    case FN_PTORX: return b * std::cos(angle_to_radians(a));
    case FN_PTORY: return b * std::sin(angle_to_radians(a));
    case FN_PTOC:
    case FN_CTOP: return bearing(a);
    case FN_MOD: return b == 0 ? a : std::fmod(a, b);
    case FN_FLOOR: return std::floor(a);
    case FN_CEIL: return std::ceil(a);
    case FN_ROUND: return a >= 0 ? std::floor(a + 0.5) : std::ceil(a - 0.5);
    default: return 0;
  }
}

double call_builtin(const ExprNode* node, const double* args, int count) {
  const double a = count > 0 ? args[0] : 0;
  const double b = count > 1 ? args[1] : 0;
  const double c = count > 2 ? args[2] : 0;
  const double d = count > 3 ? args[3] : 0;
  const std::uint8_t code = node->function;
  switch (code) {
    case FN_ACOS:
      if (a < -1 || a > 1) return failed("ACOS argument not in range -1 to 1");
      break;
    case FN_ASIN:
      if (a < -1 || a > 1) return failed("ASIN argument not in range -1 to 1");
      break;
    case FN_EXP:
      return checked_exp(a);
    case FN_LN:
      return checked_ln(a);
    case FN_LOG10:
      return checked_log10(a);
    case FN_LOG2:
      if (a <= 0) return failed("attempt to take log2 of zero or negative");
      break;
    case FN_SQRT:
      return checked_sqrt(a);
    case FN_TAN:
      if (std::fabs(angle_to_radians(a) - HALF_PI) < 1e-20) return failed("TAN function argument = 90 degrees");
      break;
    case FN_COT: {
      const double x = angle_to_radians(a);
      if (std::fabs(std::fmod(x, HALF_PI)) < 1e-10) return 0;
      const double t = std::tan(x);
      if (t == 0) return failed("COT function is infinite");
      return 1 / t;
    }
    case FN_SEC: {
      const double cosine = std::cos(angle_to_radians(a));
      if (cosine == 0) return failed("SEC function is infinite");
      return 1 / cosine;
    }
    case FN_CSC: {
      const double sine = std::sin(angle_to_radians(a));
      if (sine == 0) return failed("CSC function is infinite");
      return 1 / sine;
    }
    case FN_GAMMA: {
      if (a < -4 || a > 170) return failed("Gamma function argument out of range");
      const double reciprocal = reciprocal_gamma(a);
      if (reciprocal == 0) return failed("Gamma function is infinite");
      return 1 / reciprocal;
    }
    case FN_GAMMAI:
      if (a < -4 || a > 170) return failed("Gammai function argument out of range");
      return reciprocal_gamma(a);
    case FN_FAC: {
      if (a < -5 || a > 169) return failed("Factorial function argument out of range");
      const double reciprocal = reciprocal_gamma(a + 1);
      if (reciprocal == 0) return failed("Factorial function is infinite");
      return 1 / reciprocal;
    }
    case FN_Y0:
      if (a <= 0) return failed("Argument to Y0 function is negative or zero");
      break;
    case FN_Y1:
      if (a <= 0) return failed("Argument to Y1 function is negative or zero");
      break;
    case FN_JN:
      if (!order_in_range(a)) return failed("Function argument out of range");
      return ::jn(static_cast<int>(a), b);
    case FN_YN:
      if (!order_in_range(a)) return failed("Function argument out of range");
      if (b <= 0) return failed("Argument to YN function is negative or zero");
      return ::yn(static_cast<int>(a), b);
    case FN_CHEBY: {
      // The small addition keeps an order computed as 2.9999999 from becoming 2.
      const double order = a + 0.00001;
      if (!order_in_range(order)) return failed("Function argument out of range");
      const auto n = static_cast<std::int16_t>(order);
      if (n < 0) return failed("Arg 1 (order) negative for Chebyshev function");
      return chebyshev(n, b);
    }
    case FN_GAMMALN:
      if (a <= 0) return failed("Invalid argument to gammln function");
      break;
    case FN_BETAI:
      if (a < 0 || a > 1) return failed("Invalid x value for BETAI function");
      if (b <= 0) return failed("Invalid a argument for BETAI function");
      if (c <= 0) return failed("Invalid b argument for BETAI function");
      break;
    case FN_RANDOM:
      return next_random() * RANDOM_SCALE;
    case FN_PRINTF:
      return call_printf(node, args, count);
    case FN_RETURN:
      return call_return(args, count);
    default:
      if (code < FN_ACOS || code > FN_RETURN) return failed("Unknown function");
      break;
  }
  return builtin_shared_value(code, a, b, c, d);
}
