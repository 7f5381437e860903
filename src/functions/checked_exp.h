// checked_exp.h - EXP with its run-time checks.
//
// Inline because models call EXP more than any other function: the EXP row's
// run rule and the interpreter's own EXP step are both this one function.
#pragma once

#include <cmath>

#include "functions/builtin_function.h"

inline FunctionResult checked_exp(double a) {
  if (a > 500) [[unlikely]] return {0, "Argument to exp function is too large"};
  if (a < -700) [[unlikely]] return {0, nullptr};
  return {std::exp(a), nullptr};
}
