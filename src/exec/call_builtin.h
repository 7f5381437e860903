// call_builtin.h - the built-in functions of the model language at run time.
//
// call_builtin computes the function of a call node's code from the values
// of its arguments (evaluated first to last by the caller, a string literal
// counting as 0, at most 30 values) with its domain checks.  A failed check
// is reported through runtime_error and the call's value is 0.  Angles follow
// runSettings.angleDegrees: arguments are converted to radians and results of
// the inverse functions to degrees under DEGREES.
#pragma once

#include <cmath>
#include <cstdint>

struct ExprNode;

constexpr int MAX_CALL_ARGUMENTS = 30;

// The codes of the function implementations (the built-in table holds them).
enum BuiltinCode : std::uint8_t {
  FN_ACOS = 1, FN_ASIN = 2, FN_ATAN = 3, FN_COS = 4, FN_EXP = 5, FN_ABS = 6, FN_LN = 7,
  FN_LOG10 = 8, FN_SIN = 9, FN_SQRT = 10, FN_TAN = 11, FN_DEG = 12, FN_RAD = 13, FN_COT = 14,
  FN_HAV = 15, FN_COSH = 16, FN_SINH = 17, FN_TANH = 18, FN_NORMAL = 19, FN_MAX = 20,
  FN_MIN = 21, FN_STEP = 22, FN_PULSE = 23, FN_GAMMA = 24, FN_GAMMAI = 25, FN_SEC = 26,
  FN_CSC = 27, FN_J0 = 28, FN_J1 = 29, FN_JN = 30, FN_Y0 = 31, FN_Y1 = 32, FN_YN = 33,
  FN_CHEBY = 34, FN_FAC = 35, FN_SEL = 36, FN_EI1 = 37, FN_EI2 = 38, FN_EIC1 = 39,
  FN_EIC2 = 40, FN_BETAI = 41, FN_GAMMALN = 42, FN_PAREA = 43, FN_ERF = 44, FN_LOG2 = 45,
  FN_NPD = 46, FN_RTOPA = 47, FN_RTOPD = 48, FN_PTORX = 49, FN_PTORY = 50, FN_PTOC = 51,
  FN_CTOP = 52, FN_MOD = 53, FN_FLOOR = 54, FN_CEIL = 55, FN_ROUND = 56, FN_RANDOM = 57,
  FN_PRINTF = 58, FN_RETURN = 59,
};

// The value of a call node at run time from its `count` argument values.
double call_builtin(const ExprNode* node, const double* args, int count);

// EXP with its checks, inline because models call it more than any other.
[[gnu::cold]] double exp_argument_too_large();  // the report; gives 0
inline double checked_exp(double a) {
  if (a > 500) return exp_argument_too_large();
  if (a < -700) return 0;
  return std::exp(a);
}

// The function of `code` when it takes one argument and the interpreter may
// call it directly with that argument's value, checks included (LN, LOG10,
// SQRT, ABS, SIN and COS; EXP is checked_exp); null for the others.
using OneArgumentFunction = double (*)(double);
OneArgumentFunction one_argument_function(std::uint8_t code);

// The value of a function from its first four argument values once its
// checks have passed; the run and the constant folder both use it, so a
// folded call gives what the run would give.  Not for the functions whose
// checks need the computed value (SEC, CSC, COT, GAMMA, GAMMAI, FAC), the
// order functions (JN, YN, CHEBY/T) and RANDOM, PRINTF and RETURN: for those
// it gives 0.
double builtin_shared_value(std::uint8_t code, double a, double b, double c, double d);

// Whether a function order (CHEBY, T, JN, YN) has a 16-bit integer form:
// NaN and values whose truncation lies outside -32768 to 32767 have none.
bool order_in_range(double order);

// An argument in radians and a result in the angle unit, by runSettings.angleDegrees.
double angle_to_radians(double angle);
double radians_to_angle(double radians);
