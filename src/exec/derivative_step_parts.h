// derivative_step_parts.h - the parts of the run with derivatives' steps
// that are more than a line or two: where a store's derivatives go, an
// assignment's store, a general call's derivatives, the model statement's,
// and the inputs' at the start of a run.
//
// Only derivative_run.cpp includes this file; the functions have internal
// linkage and are inlined there, so that P is each run's own constant.
#pragma once

#include <cstddef>

#include "exec/derivative_arithmetic.h"
#include "exec/derivative_calls.h"
#include "exec/derivative_layout.h"
#include "exec/flat_steps.h"
#include "functions/builtin_table.h"
#include "lang/expr_node.h"
#include "lang/symbols.h"

namespace {

// The derivatives of the value a store reached: the scalar's, or the
// element's beside its array's; the sink for the stand-in of an array
// without storage.
double* stored_derivatives(const DerivativeLayout& layout, const Step& step, const StepDerivatives& d,
                           const double* place) {
  if (step.target == TG_SCALAR) return d.target;
  const Symbol* array = step.symbol;
  if (place == &array->value || d.target == layout.sink) return layout.sink;
  const auto slot = static_cast<std::size_t>(place - array->elements.data());
  return d.target + slot * static_cast<std::size_t>(layout.count);
}

// A ST_CALL: PRINTF has no derivatives (its block keeps the layout's
// zeros), RETURN stores those of its values.
void general_call_derivatives(const DerivativeLayout& layout, int p, const Step& step, const double* values,
                              double value, double* out) {
  const BuiltinFunction* row = builtin_of_code(step.node->function);
  const double* const* arguments = layout.arguments.data() + step.first;
  if (row != nullptr && row->code == FN_PRINTF) return;
  if (row != nullptr && row->code == FN_RETURN) {
    // RETURN() has failed the run already, and has no argument to read.
    set_copy(p, layout.model, step.count >= 1 ? arguments[0] : layout.zero);
    set_copy(p, layout.observed, step.count >= 2 ? arguments[1] : layout.zero);
    set_zero(p, out);
  } else {
    call_derivatives(p, row != nullptr ? row->derivative : nullptr, values, step.count, value, arguments, out);
  }
}

// An assignment step's store into `target` of the value r, whose
// derivatives are dr, and the derivatives of what it stores into `stored`;
// the step's value, as the plain run computes it.
[[gnu::always_inline]] inline double store_with_derivatives(int p, const Step& step, double r, double* target,
                                                            double* stored, const double* dr) {
  switch (step.op) {
    case ST_ASSIGN:
      *target = r;
      set_copy(p, stored, dr);
      return r;
    case ST_ADD_ASSIGN:
      *target = r + *target;
      set_sum(p, stored, dr, stored);
      return *target;
    case ST_SUB_ASSIGN:
      *target = *target - r;
      set_difference(p, stored, stored, dr);
      return *target;
    case ST_MUL_ASSIGN: {
      const double before = *target;
      *target = r * before;
      set_combined(p, stored, before, dr, r, stored);
      return *target;
    }
    case ST_DIV_ASSIGN: {
      *target = *target / r;
      const double value = *target;
      set_combined(p, stored, 1 / r, stored, -value / r, dr);
      return value;
    }
    case ST_PRE_INC: *target = *target + 1; return *target;
    case ST_PRE_DEC: *target = *target - 1; return *target;
    case ST_POST_INC: {
      const double value = *target;
      *target = value + 1;
      return value;
    }
    case ST_POST_DEC: {
      const double value = *target;
      *target = value - 1;
      return value;
    }
    default: return 0;
  }
}

// The model statement's derivatives: x those of the model value, y those
// of the observed value.
[[gnu::always_inline]] inline void store_model_derivatives(const DerivativeLayout& layout, int p,
                                                           const StepDerivatives& d) {
  set_copy(p, layout.model, d.x);
  set_copy(p, layout.observed, d.y);
  if (layout.predicted != nullptr) set_copy(p, layout.predicted, d.x);
  if (layout.residual != nullptr) {
    if (d.target != nullptr) {
      set_difference(p, layout.residual, d.y, d.x);
    } else {
      set_copy(p, layout.residual, d.x);
    }
  }
}

// The derivatives of the inputs the program stores into, and of Obs when
// it does, back to 0, as a run loads their values.
[[gnu::always_inline]] inline void load_input_derivatives(const DerivativeLayout& layout, int p) {
  for (double* input : layout.inputs) set_zero(p, input);
  if (layout.obs != nullptr) set_zero(p, layout.obs);
}

}  // namespace
