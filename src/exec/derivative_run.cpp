// derivative_run.cpp - the run with derivatives: every step's value as the
// plain run computes it, then its derivatives by the chain rule.
//
// The value of each operation is written exactly as in interpreter.cpp, so
// that both runs give the same values; a register form reads the value of
// the step before from a register, as the plain run does, and shares the
// code of its plain operation, which reads the same value in memory.  A
// step the layout found to depend on no parameter (not active) computes
// its value alone, and its block keeps its zeros.
#include "exec/derivative_run.h"

#include <cmath>
#include <cstddef>
#include <iterator>

#include "exec/call_builtin.h"
#include "exec/derivative_calls.h"
#include "exec/derivative_arithmetic.h"
#include "exec/derivative_layout.h"
#include "exec/derivative_step_parts.h"
#include "exec/flat_code.h"
#include "exec/run_support.h"
#include "functions/builtin_table.h"
#include "functions/checked_exp.h"
#include "lang/statement_code.h"
#include "base/run_state.h"

#if !defined(QARTO_PORTABLE_DISPATCH) && (defined(__GNUC__) || defined(__clang__))
#define QARTO_THREADED_DISPATCH 1
#else
#define QARTO_THREADED_DISPATCH 0
#endif

namespace {

DerivativeLayout layout;

// One run, for P = FIXED derivatives when FIXED > 0 (the blocks' loops
// then have a length known here and unroll), for the layout's count otherwise.
template <int FIXED>
bool run_with_derivatives(std::int32_t observation, double* modelValueOut, double* observedValueOut,
                          double* modelDerivatives, double* observedDerivatives) {
  InterpreterState& state = interpreterState;
  double values[MAX_CALL_ARGUMENTS];
  // As in the plain run: the value of the step just run, which a register
  // form reads here instead of through its operand's pointer, and the
  // operands of the families whose forms share their code.
  double acc = 0, l = 0, r = 0;

  load_inputs(observation, nullptr);
  symbolTable.obs->value = static_cast<double>(observation) + 1;
  state.stop = false;
  state.error = false;
  state.modelExecuted = false;
  const int p = FIXED > 0 ? FIXED : layout.count;
  load_input_derivatives(layout, p);
  Step* const steps = flatProgram.steps.data();
  const StepDerivatives* const derivatives = layout.steps.data();
  Step* s = steps;
  // The step's derivative pointers walk beside the step.
  const StepDerivatives* ds = derivatives;
  if (instruction_budget_spent()) {
    state.error = true;
    goto finished;
  }
#if QARTO_THREADED_DISPATCH
  // Each step jumps straight to the next step's code, as in the plain run;
  // the addresses are this run's own, given to the layout's steps once.
  static const void* const labels[] = {
#define QARTO_STEP_HANDLER(name) &&L_##name,
      QARTO_STEP_OPERATIONS(QARTO_STEP_HANDLER) QARTO_DERIVATIVE_FORMS(QARTO_STEP_HANDLER)
#undef QARTO_STEP_HANDLER
  };
  if (!layout.threaded) {
    for (std::size_t i = 0; i < layout.steps.size(); ++i) layout.steps[i].handler = labels[layout.steps[i].op];
    layout.threaded = true;
  }
#define STEP(name) L_##name:
#define FORM(name) L_##name:
#define DISPATCH goto *ds->handler
#define NEXT \
  ++s;       \
  ++ds;      \
  goto *ds->handler
  DISPATCH;
#else
#define STEP(name) case ST_##name:
#define FORM(name) case DF_##name:
#define DISPATCH continue
#define NEXT \
  ++s;       \
  ++ds;      \
  continue
  for (;;) {
    switch (ds->op) {
#endif
      STEP(LINE)
        state.currentLine = s->line;
        NEXT;
      STEP(JUMP)
        if (!within_instruction_budget()) goto finished;
        ds = derivatives + s->first;
        s = steps + s->first;
        DISPATCH;
      STEP(JUMP_IF_ZERO)
        if (*s->x == 0) {
          if (!within_instruction_budget()) goto finished;
          ds = derivatives + s->first;
          s = steps + s->first;
          if (state.stop) goto finished;
          DISPATCH;
        }
        if (state.stop) goto finished;
        NEXT;
      STEP(END_STATEMENT)
        if (state.stop) goto finished;
        NEXT;
      STEP(MODEL) l = *s->x; goto model;
      STEP(MODEL_A) l = acc;
      model:
        store_model_value(*s, l);
        store_model_derivatives(layout, p, *ds);
        if (state.stop) goto finished;
        NEXT;
      STEP(MODEL_AND_STOP) l = *s->x; goto model_and_stop;
      STEP(MODEL_AND_STOP_A) l = acc;
      model_and_stop:
        store_model_value(*s, l);
        store_model_derivatives(layout, p, *ds);
        state.stop = true;
        goto finished;
      FORM(MODEL_ALONE) l = *s->x; goto model_alone;
      FORM(MODEL_A_ALONE) l = acc;
      model_alone:
        store_model_value(*s, l);
        set_copy(p, layout.model, ds->x);
        if (state.stop) goto finished;
        NEXT;
      FORM(MODEL_AND_STOP_ALONE) l = *s->x; goto model_and_stop_alone;
      FORM(MODEL_AND_STOP_A_ALONE) l = acc;
      model_and_stop_alone:
        store_model_value(*s, l);
        set_copy(p, layout.model, ds->x);
        state.stop = true;
        goto finished;
      STEP(STOP)
        state.stop = true;
        goto finished;
      STEP(INVALID_OPCODE)
        note_line(*s);
        invalid_opcode(s->count);
        state.currentLine = nullptr;
        return false;
      STEP(COPY)
        acc = s->value = *s->x;
        if (ds->active) set_copy(p, ds->own, ds->x);
        NEXT;
      STEP(ADD) l = *s->x; r = *s->y; goto add;
      STEP(ADD_XA) l = acc; r = *s->y; goto add;
      STEP(ADD_YA) l = *s->x; r = acc;
      add:
        acc = s->value = l + r;
        if (ds->active) set_sum(p, ds->own, ds->x, ds->y);
        NEXT;
      STEP(SUB) l = *s->x; r = *s->y; goto subtract;
      STEP(SUB_XA) l = acc; r = *s->y; goto subtract;
      STEP(SUB_YA) l = *s->x; r = acc;
      subtract:
        acc = s->value = l - r;
        if (ds->active) set_difference(p, ds->own, ds->x, ds->y);
        NEXT;
      STEP(MUL) l = *s->x; r = *s->y; goto multiply;
      STEP(MUL_XA) l = acc; r = *s->y; goto multiply;
      STEP(MUL_YA) l = *s->x; r = acc;
      multiply: {
        acc = s->value = l * r;
        if (ds->active) set_combined(p, ds->own, r, ds->x, l, ds->y);
        NEXT;
      }
      STEP(DIV) l = *s->x; r = *s->y; goto divide;
      STEP(DIV_XA) l = acc; r = *s->y; goto divide;
      STEP(DIV_YA) l = *s->x; r = acc;
      divide: {
        if (r == 0) {
          acc = s->value = failed_at(*s, "Attempted division by zero");
          set_zero(p, ds->own);
          NEXT;
        }
        acc = s->value = l / r;
        if (ds->active) set_combined(p, ds->own, 1 / r, ds->x, -s->value / r, ds->y);
        NEXT;
      }
      STEP(MOD) {
        l = *s->x;
        r = *s->y;
        if (r == 0) {
          acc = s->value = failed_at(*s, "Modulo 0 attempted");
          set_zero(p, ds->own);
          NEXT;
        }
        acc = s->value = std::fmod(l, r);
        if (ds->active) set_combined(p, ds->own, 1, ds->x, -std::trunc(l / r), ds->y);
        NEXT;
      }
      STEP(POW) {
        double dl = 0, dr = 0;
        acc = s->value = power_with_partials(*s->x, *s->y, dl, dr);
        if (ds->active) set_combined(p, ds->own, dl, ds->x, dr, ds->y);
        NEXT;
      }
      STEP(SQUARE) l = *s->x; goto square;
      STEP(SQUARE_A) l = acc;
      square: {
        acc = s->value = l * l;
        if (ds->active) set_scaled(p, ds->own, 2 * l, ds->x);
        NEXT;
      }
      STEP(CUBE) {
        l = *s->x;
        acc = s->value = (l * l) * l;
        if (ds->active) set_scaled(p, ds->own, 3 * (l * l), ds->x);
        NEXT;
      }
      STEP(NEG) l = *s->x; goto negate;
      STEP(NEG_A) l = acc;
      negate:
        acc = s->value = -l;
        if (ds->active) set_negated(p, ds->own, ds->x);
        NEXT;
      STEP(NEG_MUL) {
        l = *s->x;
        r = *s->y;
        acc = s->value = -l * r;
        if (ds->active) set_combined(p, ds->own, -r, ds->x, -l, ds->y);
        NEXT;
      }
      STEP(MUL_ADD) l = *s->x; r = *s->y; goto multiply_add;
      STEP(MUL_ADD_XA) l = acc; r = *s->y; goto multiply_add;
      STEP(MUL_ADD_YA) l = *s->x; r = acc;
      multiply_add: {
        const double product = l * r;
        acc = s->value = product + *s->z;
        if (ds->active) set_combined(p, ds->own, r, ds->x, l, ds->y, 1, ds->z);
        NEXT;
      }
      STEP(MUL_ADD_ZA) {
        l = *s->x;
        r = *s->y;
        const double product = l * r;
        acc = s->value = product + acc;
        if (ds->active) set_combined(p, ds->own, r, ds->x, l, ds->y, 1, ds->z);
        NEXT;
      }
      STEP(SUB_MUL) {
        l = *s->x;
        r = *s->y;
        const double product = l * r;
        acc = s->value = *s->z - product;
        if (ds->active) set_combined(p, ds->own, -r, ds->x, -l, ds->y, 1, ds->z);
        NEXT;
      }
      STEP(MUL_SUB) {
        l = *s->x;
        r = *s->y;
        const double product = l * r;
        acc = s->value = product - *s->z;
        if (ds->active) set_combined(p, ds->own, r, ds->x, l, ds->y, -1, ds->z);
        NEXT;
      }
      // A comparison's derivatives are 0.  Only its own step ever writes a
      // step's block, and the layout made it 0, so a step whose derivatives
      // are always 0 (these, and the calls and reports below that say so)
      // leaves its block as it is.
      STEP(NOT) acc = s->value = *s->x == 0 ? 1 : 0; NEXT;
      STEP(LT) acc = s->value = *s->x < *s->y ? 1 : 0; NEXT;
      STEP(LE) acc = s->value = *s->x <= *s->y ? 1 : 0; NEXT;
      STEP(GT) acc = s->value = *s->x > *s->y ? 1 : 0; NEXT;
      STEP(GE) acc = s->value = *s->x >= *s->y ? 1 : 0; NEXT;
      STEP(EQ) acc = s->value = *s->x == *s->y ? 1 : 0; NEXT;
      STEP(NE) acc = s->value = *s->x != *s->y ? 1 : 0; NEXT;
      STEP(AND) acc = s->value = *s->x != 0 && *s->y != 0 ? 1 : 0; NEXT;
      STEP(OR) acc = s->value = *s->x != 0 || *s->y != 0 ? 1 : 0; NEXT;
      STEP(SELECT) {
        const bool first = *s->z != 0;
        acc = s->value = first ? *s->x : *s->y;
        if (ds->active) set_copy(p, ds->own, first ? ds->x : ds->y);
        NEXT;
      }
      STEP(EXP) l = *s->x; goto exponential;
      STEP(EXP_A) l = acc;
      exponential: {
        const FunctionResult result = checked_exp(l);
        if (result.failure != nullptr) {
          acc = s->value = failed_at(*s, result.failure);
          set_zero(p, ds->own);
          NEXT;
        }
        acc = s->value = result.value;
        if (ds->active) set_scaled(p, ds->own, result.value, ds->x);
        NEXT;
      }
      STEP(CALL_DIRECT) l = *s->x; goto call_direct;
      STEP(CALL_DIRECT_A) l = acc;
      call_direct: {
        note_line(*s);
        const double argument = l;
        acc = s->value = checked(s->function(argument, 0, 0, 0));
        if (ds->active) call_derivatives(p, ds->rule, &argument, 1, s->value, &ds->x, ds->own);
        NEXT;
      }
      STEP(CALL_ONE) {
        note_line(*s);
        const double argument = *s->x;
        acc = s->value = call_builtin(s->node, &argument, 1);
        if (s->node->function == FN_RETURN) {
          set_copy(p, layout.model, ds->x);
          set_copy(p, layout.observed, layout.zero);
        }
        // Its own derivatives are 0: the layout's zeros stay in its block.
        NEXT;
      }
      STEP(CALL) {
        note_line(*s);
        const double* const* arguments = flatProgram.arguments.data() + s->first;
        for (int k = 0; k < s->count; ++k) values[k] = *arguments[k];
        acc = s->value = call_builtin(s->node, values, s->count);
        if (ds->active) general_call_derivatives(layout, p, *s, values, s->value, ds->own);
        NEXT;
      }
      STEP(TOO_MANY_ARGUMENTS)
        acc = s->value = failed_at(*s, "Too many function argument values specified");  // derivatives 0
        NEXT;
      STEP(READ_ELEMENT) {
        note_line(*s);
        const double* element = element_address(*s);
        acc = s->value = *element;
        if (ds->active) set_copy(p, ds->own, stored_derivatives(layout, *s, *ds, element));
        NEXT;
      }
      STEP(INVALID_ITEM)
        note_line(*s);
        acc = s->value = invalid_item(s->node);  // derivatives 0
        NEXT;
      STEP(ASSIGN_VARIABLE) l = *s->x; goto assign_variable;
      STEP(ASSIGN_VARIABLE_A) l = acc;
      assign_variable:
        acc = s->value = *s->place = l;
        if (ds->active) {
          set_copy(p, ds->target, ds->x);
          set_copy(p, ds->own, ds->x);
        }
        NEXT;
      FORM(ASSIGN_VARIABLE_ALONE)
        acc = s->value = *s->place = *s->x;
        if (ds->active) set_copy(p, ds->target, ds->x);
        NEXT;
      STEP(ASSIGN)
      STEP(ADD_ASSIGN)
      STEP(SUB_ASSIGN)
      STEP(MUL_ASSIGN)
      STEP(DIV_ASSIGN)
      STEP(PRE_INC)
      STEP(PRE_DEC)
      STEP(POST_INC)
      STEP(POST_DEC) {
        const double r = *s->x;
        note_line(*s);
        double* target = lvalue_address(*s);
        if (s->op == ST_DIV_ASSIGN && r == 0) {
          acc = s->value = failed("Attempted division by zero");
          set_zero(p, ds->own);
          NEXT;
        }
        if (target == nullptr) {
          acc = s->value = 0;
          set_zero(p, ds->own);
          NEXT;
        }
        double* stored = stored_derivatives(layout, *s, *ds, target);
        acc = s->value = store_with_derivatives(p, *s, r, target, stored, ds->x);
        set_copy(p, ds->own, stored);
        NEXT;
      }
#if !QARTO_THREADED_DISPATCH
      default:
        break;
    }
    // Only an operation without a handler gets here; no program has one.
    goto finished;
  }
#endif
finished:
  state.currentLine = nullptr;
  if (!state.modelExecuted && !state.error) runtime_error("FUNCTION statement was not executed.");
  if (observedValueOut != nullptr) *observedValueOut = state.observedValue;
  if (modelValueOut != nullptr) *modelValueOut = state.modelValue;
  if (modelDerivatives != nullptr) set_copy(p, modelDerivatives, layout.model);
  if (observedDerivatives != nullptr) set_copy(p, observedDerivatives, layout.observed);
  return !state.error;
}

using Run = bool (*)(std::int32_t, double*, double*, double*, double*);

// The run for the layout's count, chosen when it is laid out.
Run layoutRun = nullptr;

// Most models have few parameters: up to eight, each count has a run of its own.
Run run_for(int count) {
  static constexpr Run runs[] = {run_with_derivatives<0>, run_with_derivatives<1>, run_with_derivatives<2>,
                                 run_with_derivatives<3>, run_with_derivatives<4>, run_with_derivatives<5>,
                                 run_with_derivatives<6>, run_with_derivatives<7>, run_with_derivatives<8>};
  const auto index = static_cast<std::size_t>(count);
  return index < std::size(runs) ? runs[index] : runs[0];
}

// The compiler translates its program once, and a fit lays it out; this
// only catches a program that reached the run another way, or a run
// before any layout.  Every translation has a number of its own from 1,
// and the layout is only ever made for flatProgram, so the number tells
// whether the layout is that of the program there now.
bool layout_is_stale() {
  return layout.translation == 0 || layout.translation != flatProgram.translation ||
         flatProgram.source != runState.program || layout.count != symbolTable.parameterCount;
}

void lay_out_when_stale() {
  if (layout_is_stale()) prepare_derivative_runs();
}

[[gnu::noinline, gnu::cold]] bool lay_out_and_run(std::int32_t observation, double* modelValueOut,
                                                  double* observedValueOut, double* modelDerivatives,
                                                  double* observedDerivatives) {
  prepare_derivative_runs();
  return layoutRun(observation, modelValueOut, observedValueOut, modelDerivatives, observedDerivatives);
}

}  // namespace

void prepare_derivative_runs() {
  if (flatProgram.steps.empty() || flatProgram.source != runState.program) build_flat_program(runState.program);
  lay_out_derivatives(layout, flatProgram, symbolTable.parameterCount);
  layoutRun = run_for(layout.count);
}

void seed_parameter_derivatives(const bool* held) {
  lay_out_when_stale();
  const int p = layout.count;
  for (int k = 0; k < symbolTable.parameterCount && k < p; ++k) {
    double* own = scalar_derivatives(layout, symbolTable.parameters[k]);
    if (own == nullptr) continue;
    set_zero(p, own);
    if (held == nullptr || !held[k]) own[k] = 1;
  }
}

void reset_work_derivatives() {
  lay_out_when_stale();
  const int p = layout.count;
  for (int k = 0; k < symbolTable.workCount; ++k) {
    if (double* work = scalar_derivatives(layout, symbolTable.work[k])) set_zero(p, work);
  }
  for (int k = 0; k < symbolTable.inputCount; ++k) {
    if (double* input = scalar_derivatives(layout, symbolTable.inputs[k])) set_zero(p, input);
  }
}

bool run_model_with_derivatives(std::int32_t observation, double* modelValueOut, double* observedValueOut,
                                double* modelDerivatives, double* observedDerivatives) {
  // Both ways end in a call that is the last thing done, so the common one
  // costs a test and a jump.
  if (layout_is_stale()) {
    return lay_out_and_run(observation, modelValueOut, observedValueOut, modelDerivatives, observedDerivatives);
  }
  return layoutRun(observation, modelValueOut, observedValueOut, modelDerivatives, observedDerivatives);
}

void reset_derivative_runs() {
  layout = DerivativeLayout{};
  layoutRun = nullptr;
}
