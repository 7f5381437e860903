// derivative_calls.cpp - the derivatives of a built-in call through its
// row's rule, and of the power operator.
#include "exec/derivative_calls.h"

#include <cmath>

#include "exec/derivative_arithmetic.h"
#include "exec/interpreter_state.h"

void call_derivatives(int p, DerivativeRule rule, const double* values, int count, double value,
                      const double* const* arguments, double* out) {
  if (interpreterState.error) {
    // The run has failed: nothing of it is used.
    set_zero(p, out);
    return;
  }
  if (rule == nullptr) {
    for (int k = 0; k < count; ++k) {
      if (!all_zero(p, arguments[k])) {
        set_unknown(p, out);
        return;
      }
    }
    set_zero(p, out);
    return;
  }
  double partials[4] = {0, 0, 0, 0};
  const double a = count > 0 ? values[0] : 0;
  const double b = count > 1 ? values[1] : 0;
  const double c = count > 2 ? values[2] : 0;
  const double e = count > 3 ? values[3] : 0;
  rule(a, b, c, e, value, partials);
  set_zero(p, out);
  for (int k = 0; k < count && k < 4; ++k) {
    for (int i = 0; i < p; ++i) out[i] += term(partials[k], arguments[k][i]);
  }
}

double power_with_partials(double l, double r, double& dl, double& dr) {
  const double value = r == 2 ? l * l : r == 3 ? (l * l) * l : std::pow(l, r);
  dl = r == 2 ? 2 * l : r == 3 ? 3 * (l * l) : r == 0 ? 0.0 : r * std::pow(l, r - 1);
  if (l > 0) {
    dr = value * std::log(l);
  } else if (l == 0 && r > 0) {
    dr = 0;
  } else {
    dr = NAN;
  }
  return value;
}
