// derivative_calls.h - the derivatives of a built-in call and of a power,
// for the run with derivatives.
#pragma once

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
// which only matters where y depends on the parameters.
double power_with_partials(double l, double r, double& dl, double& dr);
