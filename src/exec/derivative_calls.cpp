// derivative_calls.cpp - the derivatives of a built-in call through its
// row's rule (the power operator's are inline in the header).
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
