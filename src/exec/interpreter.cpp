// interpreter.cpp - the interpreter: one run of the model program's steps.
//
// Operators keep the semantics of the language exactly: no short-circuit,
// a failed operation reports and yields 0 and the statement goes on, a
// subscript is checked on its double value before it becomes an integer.
//
// The steps are dispatched in one of two ways, chosen when QARTO is built:
// threaded, each step jumping straight to the next step's code through the
// address thread_steps gave it (labels as values, which GCC and Clang have),
// or portable, one switch on the step's operation in a loop
// (QARTO_PORTABLE_DISPATCH, and any other compiler).  Both run the same
// code for every operation, so they give the same results.
#include "exec/interpreter.h"

#include <cmath>
#include <cstddef>

#include "base/interrupt.h"
#include "exec/call_builtin.h"
#include "exec/derivative_run.h"
#include "exec/flat_code.h"
#include "exec/interpreter_state.h"
#include "exec/observations.h"
#include "exec/run_support.h"
#include "exec/runtime_error.h"
#include "exec/thread_steps.h"
#include "functions/checked_exp.h"
#include "lang/expr_node.h"
#include "lang/statement_code.h"
#include "lang/symbols.h"
#include "platform/number_format.h"
#include "platform/random.h"
#include "base/messages.h"
#include "base/run_state.h"

#if !defined(QARTO_PORTABLE_DISPATCH) && (defined(__GNUC__) || defined(__clang__))
#define QARTO_THREADED_DISPATCH 1
// The run's code starts on a cache line of its own, so that its speed does
// not depend on what else the program links in before it.
#define QARTO_RUN_ALIGNMENT [[gnu::aligned(64)]]
#else
#define QARTO_THREADED_DISPATCH 0
#define QARTO_RUN_ALIGNMENT
#endif

namespace {

long long instructionBudget = -1;  // instructions left to the runs of the model; negative: no bound

// Whether a jump may still be made; a spent budget fails the run.
bool within_budget() {
  // Every loop of a model passes here, so a model that loops for ever still
  // reaches a safe point when a signal asks the run to stop.
  stop_if_interrupted();
  if (instructionBudget < 0) return true;
  if (instructionBudget == 0) {
    interpreterState.error = true;
    return false;
  }
  --instructionBudget;
  return true;
}

// The value of an input variable read from its column of the table.
double table_value(const Symbol* input, std::int32_t observation) {
  const double* row = observation_row(observation);
  if (row == nullptr || input->index < 0 || input->index >= symbolTable.inputCount) return 0;
  return row[input->index];
}

// One run of the model, as run_model says, in one function so that the run
// costs one call.
QARTO_RUN_ALIGNMENT bool run_program(std::int32_t observation, const double* inputValues, double* modelValueOut,
                                     double* observedValueOut) {
  InterpreterState& state = interpreterState;
  double* target = nullptr;
  double values[MAX_CALL_ARGUMENTS];
  double acc = 0;  // the value of the step just run, for the register forms
#if QARTO_THREADED_DISPATCH
  // Each step ends in a jump of its own to the next step's code, which the
  // processor predicts far better than one shared jump through a table.
  static const void* const labels[] = {
#define QARTO_STEP_HANDLER(name) &&L_##name,
      QARTO_STEP_OPERATIONS(QARTO_STEP_HANDLER)
#undef QARTO_STEP_HANDLER
  };
#define STEP(name) L_##name:
#define DISPATCH goto *s->handler
#define NEXT goto *(++s)->handler
#else
#define STEP(name) case ST_##name:
#define DISPATCH continue
#define NEXT \
  ++s;       \
  continue
#endif

  load_inputs(observation, inputValues);
  symbolTable.obs->value = static_cast<double>(observation) + 1;
  state.stop = false;
  state.error = false;
  state.modelExecuted = false;
  // The compiler translates its program once; this only catches a program
  // that reached the run another way.
  if (flatProgram.steps.empty() || flatProgram.source != runState.program) build_flat_program(runState.program);
#if QARTO_THREADED_DISPATCH
  if (!flatProgram.threaded) thread_steps(flatProgram, labels);
#endif
  Step* const steps = flatProgram.steps.data();
  Step* s = steps;
  if (instructionBudget == 0) {
    state.error = true;
    goto finished;
  }
#if QARTO_THREADED_DISPATCH
  DISPATCH;
#else
  for (;;) {
    switch (s->op) {
#endif

  STEP(LINE)
    state.currentLine = s->line;
    NEXT;
  STEP(JUMP)
    if (!within_budget()) goto finished;
    s = steps + s->first;
    DISPATCH;
  STEP(JUMP_IF_ZERO)
    if (*s->x == 0) {
      if (!within_budget()) goto finished;
      s = steps + s->first;
      if (state.stop) goto finished;
      DISPATCH;
    }
    if (state.stop) goto finished;
    NEXT;
  STEP(END_STATEMENT)
    if (state.stop) goto finished;
    NEXT;
  STEP(MODEL)
    store_model_value(*s, *s->x);
    if (state.stop) goto finished;
    NEXT;
  STEP(MODEL_AND_STOP)
    store_model_value(*s, *s->x);
    state.stop = true;
    goto finished;
  STEP(STOP)
    state.stop = true;
    goto finished;
  STEP(INVALID_OPCODE)
    note_line(*s);
    invalid_opcode(s->count);
    // The run ends here without storing its values.
    state.currentLine = nullptr;
    return false;
  STEP(COPY) acc = s->value = *s->x; NEXT;
  STEP(ADD) acc = s->value = *s->x + *s->y; NEXT;
  STEP(SUB) acc = s->value = *s->x - *s->y; NEXT;
  STEP(MUL) acc = s->value = *s->x * *s->y; NEXT;
  STEP(DIV)
    acc = s->value = *s->y == 0 ? failed_at(*s, "Attempted division by zero") : *s->x / *s->y;
    NEXT;
  STEP(MOD)
    acc = s->value = *s->y == 0 ? failed_at(*s, "Modulo 0 attempted") : std::fmod(*s->x, *s->y);
    NEXT;
  STEP(POW) {
    const double l = *s->x;
    const double r = *s->y;
    acc = s->value = r == 2 ? l * l : r == 3 ? (l * l) * l : std::pow(l, r);
    NEXT;
  }
  STEP(SQUARE) {
    const double l = *s->x;
    acc = s->value = l * l;
    NEXT;
  }
  STEP(CUBE) {
    const double l = *s->x;
    acc = s->value = (l * l) * l;
    NEXT;
  }
  STEP(NEG) acc = s->value = -*s->x; NEXT;
  STEP(NEG_MUL) acc = s->value = -*s->x * *s->y; NEXT;
  STEP(MUL_ADD) {
    const double product = *s->x * *s->y;
    acc = s->value = product + *s->z;
    NEXT;
  }
  STEP(SUB_MUL) {
    const double product = *s->x * *s->y;
    acc = s->value = *s->z - product;
    NEXT;
  }
  STEP(MUL_SUB) {
    const double product = *s->x * *s->y;
    acc = s->value = product - *s->z;
    NEXT;
  }
  STEP(NOT) acc = s->value = *s->x == 0 ? 1 : 0; NEXT;
  STEP(LT) acc = s->value = *s->x < *s->y ? 1 : 0; NEXT;
  STEP(LE) acc = s->value = *s->x <= *s->y ? 1 : 0; NEXT;
  STEP(GT) acc = s->value = *s->x > *s->y ? 1 : 0; NEXT;
  STEP(GE) acc = s->value = *s->x >= *s->y ? 1 : 0; NEXT;
  STEP(EQ) acc = s->value = *s->x == *s->y ? 1 : 0; NEXT;
  STEP(NE) acc = s->value = *s->x != *s->y ? 1 : 0; NEXT;
  STEP(AND) acc = s->value = *s->x != 0 && *s->y != 0 ? 1 : 0; NEXT;
  STEP(OR) acc = s->value = *s->x != 0 || *s->y != 0 ? 1 : 0; NEXT;
  STEP(SELECT) acc = s->value = *s->z != 0 ? *s->x : *s->y; NEXT;
  STEP(EXP) {
    const FunctionResult result = checked_exp(*s->x);
    acc = s->value = result.failure == nullptr ? result.value : failed_at(*s, result.failure);
    NEXT;
  }
  STEP(CALL_DIRECT)
    note_line(*s);
    acc = s->value = checked(s->function(*s->x, 0, 0, 0));
    NEXT;
  STEP(CALL_ONE)
    note_line(*s);
    acc = s->value = call_builtin(s->node, s->x, 1);
    NEXT;
  STEP(CALL) {
    note_line(*s);
    const double* const* arguments = flatProgram.arguments.data() + s->first;
    for (int k = 0; k < s->count; ++k) values[k] = *arguments[k];
    acc = s->value = call_builtin(s->node, values, s->count);
    NEXT;
  }
  STEP(TOO_MANY_ARGUMENTS) acc = s->value = failed_at(*s, "Too many function argument values specified"); NEXT;
  STEP(READ_ELEMENT)
    note_line(*s);
    acc = s->value = *element_address(*s);
    NEXT;
  STEP(INVALID_ITEM)
    note_line(*s);
    acc = s->value = invalid_item(s->node);
    NEXT;
  STEP(ASSIGN_VARIABLE) acc = s->value = *s->place = *s->x; NEXT;
  // The register forms: the operand marked A is the value of the step just
  // run, still in acc, so the result does not wait for a store and a load.
  STEP(ADD_XA) acc = s->value = acc + *s->y; NEXT;
  STEP(ADD_YA) acc = s->value = *s->x + acc; NEXT;
  STEP(SUB_XA) acc = s->value = acc - *s->y; NEXT;
  STEP(SUB_YA) acc = s->value = *s->x - acc; NEXT;
  STEP(MUL_XA) acc = s->value = acc * *s->y; NEXT;
  STEP(MUL_YA) acc = s->value = *s->x * acc; NEXT;
  STEP(DIV_XA)
    acc = s->value = *s->y == 0 ? failed_at(*s, "Attempted division by zero") : acc / *s->y;
    NEXT;
  STEP(DIV_YA)
    acc = s->value = acc == 0 ? failed_at(*s, "Attempted division by zero") : *s->x / acc;
    NEXT;
  STEP(MUL_ADD_XA) {
    const double product = acc * *s->y;
    acc = s->value = product + *s->z;
    NEXT;
  }
  STEP(MUL_ADD_YA) {
    const double product = *s->x * acc;
    acc = s->value = product + *s->z;
    NEXT;
  }
  STEP(MUL_ADD_ZA) {
    const double product = *s->x * *s->y;
    acc = s->value = product + acc;
    NEXT;
  }
  STEP(SQUARE_A) acc = s->value = acc * acc; NEXT;
  STEP(NEG_A) acc = s->value = -acc; NEXT;
  STEP(EXP_A) {
    const FunctionResult result = checked_exp(acc);
    acc = s->value = result.failure == nullptr ? result.value : failed_at(*s, result.failure);
    NEXT;
  }
  STEP(CALL_DIRECT_A)
    note_line(*s);
    acc = s->value = checked(s->function(acc, 0, 0, 0));
    NEXT;
  STEP(ASSIGN_VARIABLE_A) acc = s->value = *s->place = acc; NEXT;
  STEP(MODEL_A)
    store_model_value(*s, acc);
    if (state.stop) goto finished;
    NEXT;
  STEP(MODEL_AND_STOP_A)
    store_model_value(*s, acc);
    state.stop = true;
    goto finished;
  STEP(ASSIGN)
  STEP(ADD_ASSIGN)
  STEP(SUB_ASSIGN)
  STEP(MUL_ASSIGN)
  STEP(DIV_ASSIGN)
  STEP(PRE_INC)
  STEP(PRE_DEC)
  STEP(POST_INC)
  STEP(POST_DEC)
  {
    // The assignments through lvalue_address: the value was read before the
    // target's subscripts were evaluated, and is read again here unchanged.
    const double r = *s->x;
    note_line(*s);
    target = lvalue_address(*s);
    if (s->op == ST_DIV_ASSIGN && r == 0) {
      // The target's subscripts are evaluated even when the division fails.
      acc = s->value = failed("Attempted division by zero");
      NEXT;
  }
    if (target == nullptr) {
      acc = s->value = 0;
      NEXT;
  }
    switch (s->op) {
      case ST_ASSIGN: *target = r; s->value = r; break;
      case ST_ADD_ASSIGN: *target = r + *target; s->value = *target; break;
      case ST_SUB_ASSIGN: *target = *target - r; s->value = *target; break;
      case ST_MUL_ASSIGN: *target = r * *target; s->value = *target; break;
      case ST_DIV_ASSIGN: *target = *target / r; s->value = *target; break;
      case ST_PRE_INC: *target = *target + 1; s->value = *target; break;
      case ST_PRE_DEC: *target = *target - 1; s->value = *target; break;
      case ST_POST_INC: s->value = *target; *target = s->value + 1; break;
      case ST_POST_DEC: s->value = *target; *target = s->value - 1; break;
      default: s->value = 0; break;
    }
    acc = s->value;
    NEXT;
  }
#if !QARTO_THREADED_DISPATCH
      case ST_COUNT:
        break;
    }
    // Only an operation without a handler gets here; no program has one.
    break;
  }
#endif
finished:
  // The line belongs to the run alone.
  state.currentLine = nullptr;
  if (!state.modelExecuted && !state.error) runtime_error("FUNCTION statement was not executed.");
  if (observedValueOut != nullptr) *observedValueOut = state.observedValue;
  if (modelValueOut != nullptr) *modelValueOut = state.modelValue;
  return !state.error;

#undef NEXT
#undef DISPATCH
#undef STEP
}

}  // namespace

bool run_model(std::int32_t observation, const double* values, double* modelValueOut,
               double* observedValueOut) {
  return run_program(observation, values, modelValueOut, observedValueOut);
}

void variable_values_at(const Symbol* a, const Symbol* b, std::int32_t observation, double& aValue,
                        double& bValue) {
  if (a->kind == SK_INPUT && b->kind == SK_INPUT) {
    aValue = table_value(a, observation);
    bValue = table_value(b, observation);
    return;
  }
  run_model(observation, nullptr, nullptr, nullptr);
  aValue = a->value;
  bValue = b->value;
}

double variable_values_at(const Symbol* a, std::int32_t observation) {
  if (a->kind == SK_INPUT) return table_value(a, observation);
  run_model(observation, nullptr, nullptr, nullptr);
  return a->value;
}

void set_instruction_budget(long long instructions) { instructionBudget = instructions; }

bool within_instruction_budget() { return within_budget(); }

bool instruction_budget_spent() { return instructionBudget == 0; }

void reset_interpreter() {
  reset_interpreter_state();
  reset_derivative_runs();
  reset_flat_program();
  reset_random();
}
