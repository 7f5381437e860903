// derivative_calls.h - the derivatives of a built-in call and of a power,
// for the run with derivatives.
#pragma once

#include <cmath>

#include "functions/builtin_function.h"

// The derivatives of a call whose run rule gave `value`: the partials of
// the function's derivative rule times the derivatives of its first
// `count` arguments (`arguments`, P each).  Without a rule they are NaN
// where an argument depends on the parameters, 0 where none does; after a
// failed run they are 0.
void call_derivatives(int p, DerivativeRule rule, const double* values, int count, double value,
                      const double* const* arguments, double* out);

// x ^ y as the plain run computes it, and its partials dl in x and dr in y.
// dr is 0 where x is 0 and y positive (0 ^ y stays 0), NaN where x < 0,
// which only matters where y depends on the parameters.  Inline, as the
// run with derivatives calls it for every power it meets.
[[gnu::always_inline]] inline double power_with_partials(double l, double r, double& dl, double& dr) {
  double value = 0;
  if (r == 2) {
    value = l * l;
    dl = 2 * l;
  } else if (r == 3) {
    value = (l * l) * l;
    dl = 3 * (l * l);
  } else {
    value = std::pow(l, r);
    dl = r == 0 ? 0.0 : r * std::pow(l, r - 1);
  }
  if (l > 0) {
    dr = value * std::log(l);
  } else if (l == 0 && r > 0) {
    dr = 0;
  } else {
    dr = NAN;
  }
  return value;
}
