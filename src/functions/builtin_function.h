// builtin_function.h - a row of the table of built-in functions: its
// names, code, arity, flags, the rule of a call at run time and the rule of
// a call whose arguments are all constants while compiling.
//
// A rule takes the first four argument values of the call, 0 where the call
// has fewer (no function but PRINTF and RETURN takes more).  A run rule
// gives the value with the run's checks; a failed check gives the message to
// report instead, the call's value then being 0.  The compile-time rule
// (the fold rule) differs from the run's in places, with checks and messages
// of its own: both are here so that neither is found anywhere else.
#pragma once

#include <cstdint>

// The codes of the functions, stored in the call node.  Several names share
// one code (ABS and FABS, LN and LOG, FLOOR and INT, CHEBY and T), so the
// 63 names make 59 functions.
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

constexpr int BUILTIN_FUNCTION_COUNT = 59;
constexpr std::uint8_t ANY_ARITY = 255;

// A call's value at run time: `failure` is null, or the message of the
// check that failed (and `value` is not to be used).
struct FunctionResult {
  double value;
  const char* failure;
};

// What a call whose arguments are all numbers becomes while compiling.
enum class FoldOutcome : std::uint8_t {
  number,       // the number `value`
  error,        // the compile error `message`; the call stays, without its arguments
  errorToZero,  // the compile error `message`; the call becomes the number 0
  keep,         // left for run time with its arguments, without a message
};

struct FoldResult {
  FoldOutcome outcome;
  double value;
  const char* message;
};

using RunRule = FunctionResult (*)(double a, double b, double c, double d);
using FoldRule = FoldResult (*)(double a, double b, double c, double d);
// The partial derivatives of a call in its first four arguments at (a, b, c,
// d), given the value the run rule gave there: partials[i] for argument i,
// 0 for arguments the call does not have.  Only called after the run rule
// succeeded; angles are in the angle unit, as the run rule reads them.
using DerivativeRule = void (*)(double a, double b, double c, double d, double value, double* partials);

struct BuiltinFunction {
  const char* name;    // upper-case name
  const char* alias;   // a second name of the same function, or null
  std::uint8_t code;   // BuiltinCode
  std::uint8_t arity;  // required number of arguments; ANY_ARITY: any number
  bool varying;        // never evaluated while compiling (RANDOM, PRINTF, RETURN)
  bool strings;        // string literals allowed as arguments (PRINTF, RETURN)
  RunRule run;         // null: a call the interpreter makes itself (PRINTF, RETURN)
  FoldRule fold;       // null: never folded
  DerivativeRule derivative = nullptr;  // null: a call the interpreter differentiates itself (PRINTF, RETURN)
};
