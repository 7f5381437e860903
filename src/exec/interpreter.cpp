// interpreter.cpp - the interpreter: one run of the model program's steps.
//
// Operators keep the semantics of the language exactly: no short-circuit,
// a failed operation reports and yields 0 and the statement goes on, a
// subscript is checked on its double value before it becomes an integer.
#include "exec/interpreter.h"

#include <cmath>
#include <cstddef>

#include "exec/call_builtin.h"
#include "exec/flat_code.h"
#include "exec/interpreter_state.h"
#include "exec/observations.h"
#include "exec/runtime_error.h"
#include "lang/expr_node.h"
#include "lang/statement_code.h"
#include "lang/symbols.h"
#include "platform/number_format.h"
#include "platform/random.h"
#include "base/messages.h"
#include "base/run_state.h"

namespace {

long long instructionBudget = -1;  // instructions left to the runs of the model; negative: no bound

// Row `observation` of the observation table, or null when the table has no
// such row (a caller's slip must not read outside the table).
const double* observation_row(std::int32_t observation) {
  const std::size_t width = static_cast<std::size_t>(symbolTable.inputCount);
  if (observation < 0 || width == 0) return nullptr;
  const std::size_t start = static_cast<std::size_t>(observation) * width;
  if (start + width > observationTable.values.size()) return nullptr;
  return observationTable.values.data() + start;
}

void load_inputs(std::int32_t observation, const double* values) {
  const int count = symbolTable.inputCount;
  const double* row = values != nullptr ? values : observation_row(observation);
  if (row == nullptr) {
    for (int i = 0; i < count; ++i) symbolTable.inputs[i]->value = 0;
    return;
  }
  for (int i = 0; i < count; ++i) symbolTable.inputs[i]->value = row[i];
}

// The value of an input variable read from its column of the table.
double table_value(const Symbol* input, std::int32_t observation) {
  const double* row = observation_row(observation);
  if (row == nullptr || input->index < 0 || input->index >= symbolTable.inputCount) return 0;
  return row[input->index];
}

// Reports out of line, so that the operators' own path stays small.
[[gnu::noinline, gnu::cold]] double failed(const char* message) {
  runtime_error(message);
  return 0;
}

// A step that may report makes its line the current one first, when it
// knows it (otherwise the ST_LINE steps keep the current line).
inline void note_line(const Step& step) {
  if (step.line != nullptr) interpreterState.currentLine = step.line;
}

[[gnu::noinline, gnu::cold]] double failed_at(const Step& step, const char* message) {
  note_line(step);
  return failed(message);
}

[[gnu::noinline, gnu::cold]] double invalid_item(const ExprNode* node) {
  write_screen_note(format_text("op = %d\n", static_cast<int>(node->kind)));
  runtime_error("Invalid item in expression tree");
  return 0;
}

[[gnu::noinline, gnu::cold]] void invalid_opcode(int opcode) {
  runtime_error(format_text("Invalid opcode in generated code: %d", opcode));
}

// One subscript as an index below `extent`; 0 after its report when invalid.
// The range test is made on the double, so the conversion never overflows.
std::int32_t subscript_index(double value, std::int32_t extent, const Symbol* array) {
  if (!(value > -2147483649.0 && value < 2147483648.0)) {
    runtime_error(format_text("Subscript value of %.6lG is invalid for %s", value, array->name.c_str()));
    return 0;
  }
  const auto index = static_cast<std::int32_t>(value);  // truncation toward zero
  if (index < 0 || index >= extent) {
    runtime_error(format_text("Subscript value of %d is invalid for %s", index, array->name.c_str()));
    return 0;
  }
  return index;
}

// The element that a step's subscripts (y, and z for two) select.
double* element_address(const Step& step) {
  Symbol* array = step.symbol;
  std::size_t slot = 0;
  if (step.target == TG_ELEMENT2) {
    const std::int32_t i = subscript_index(*step.y, array->dim1, array);
    const std::int32_t j = subscript_index(*step.z, array->dim2, array);
    slot = static_cast<std::size_t>(i) * static_cast<std::size_t>(array->dim2) + static_cast<std::size_t>(j);
  } else {
    slot = static_cast<std::size_t>(subscript_index(*step.y, array->dim1, array));
  }
  // The declaration sizes the storage from the extents; the test only keeps
  // a symbol without storage from being read outside it.
  if (slot >= array->elements.size()) return &array->value;
  return &array->elements[slot];
}

// The storage an assignment step stores into, its subscripts checked as an
// element read checks them; null after "Invalid token type for lvalue" when
// the target is no variable: the step then stores nothing.
double* lvalue_address(const Step& step) {
  switch (step.target) {
    case TG_SCALAR: return step.place;
    case TG_ELEMENT1:
    case TG_ELEMENT2: return element_address(step);
    case TG_INVALID: break;
  }
  failed("Invalid token type for lvalue");
  return nullptr;
}

void store_model_value(const Step& step, double v) {
  InterpreterState& state = interpreterState;
  const Symbol* dependent = step.symbol;
  state.modelValue = v;
  state.observedValue = dependent != nullptr ? dependent->value : 0;
  symbolTable.predicted->value = v;
  symbolTable.residual->value = dependent != nullptr ? dependent->value - v : v;
  state.modelExecuted = true;
}

// Whether a jump may still be made; a spent budget fails the run.
bool within_budget() {
  if (instructionBudget < 0) return true;
  if (instructionBudget == 0) {
    interpreterState.error = true;
    return false;
  }
  --instructionBudget;
  return true;
}

// One run of the model, as run_model says, in one function so that the run
// costs one call.  With `handlers` it runs nothing and gives the code of
// each step operation instead, for thread_steps.
bool run_program(std::int32_t observation, const double* inputValues, double* modelValueOut,
                 double* observedValueOut, const void* const** handlers) {
  InterpreterState& state = interpreterState;
  double* target = nullptr;
  double values[MAX_CALL_ARGUMENTS];
  double acc = 0;  // the value of the step just run, for the register forms
  // Each step ends in a jump of its own to the next step's code, which the
  // processor predicts far better than one shared jump through a table.
  static const void* const labels[] = {
#define QARTO_STEP_HANDLER(name) &&L_##name,
      QARTO_STEP_OPERATIONS(QARTO_STEP_HANDLER)
#undef QARTO_STEP_HANDLER
  };

  if (handlers != nullptr) {
    *handlers = labels;
    return true;
  }
#define NEXT goto *(++s)->handler
  load_inputs(observation, inputValues);
  symbolTable.obs->value = static_cast<double>(observation) + 1;
  state.stop = false;
  state.error = false;
  state.modelExecuted = false;
  // The compiler translates its program once; this only catches a program
  // that reached the run another way.
  if (flatProgram.steps.empty() || flatProgram.source != runState.program) build_flat_program(runState.program);
  Step* const steps = flatProgram.steps.data();
  Step* s = steps;
  if (instructionBudget == 0) {
    state.error = true;
    goto finished;
  }
  goto *s->handler;

  L_LINE:
    state.currentLine = s->line;
    NEXT;
  L_JUMP:
    if (!within_budget()) goto finished;
    s = steps + s->first;
    goto *s->handler;
  L_JUMP_IF_ZERO:
    if (*s->x == 0) {
      if (!within_budget()) goto finished;
      s = steps + s->first;
      if (state.stop) goto finished;
      goto *s->handler;
    }
    if (state.stop) goto finished;
    NEXT;
  L_END_STATEMENT:
    if (state.stop) goto finished;
    NEXT;
  L_MODEL:
    store_model_value(*s, *s->x);
    if (state.stop) goto finished;
    NEXT;
  L_MODEL_AND_STOP:
    store_model_value(*s, *s->x);
    state.stop = true;
    goto finished;
  L_STOP:
    state.stop = true;
    goto finished;
  L_INVALID_OPCODE:
    note_line(*s);
    invalid_opcode(s->count);
    // The run ends here without storing its values.
    state.currentLine = nullptr;
    return false;
  L_COPY: acc = s->value = *s->x; NEXT;
  L_ADD: acc = s->value = *s->x + *s->y; NEXT;
  L_SUB: acc = s->value = *s->x - *s->y; NEXT;
  L_MUL: acc = s->value = *s->x * *s->y; NEXT;
  L_DIV:
    acc = s->value = *s->y == 0 ? failed_at(*s, "Attempted division by zero") : *s->x / *s->y;
    NEXT;
  L_MOD:
    acc = s->value = *s->y == 0 ? failed_at(*s, "Modulo 0 attempted") : std::fmod(*s->x, *s->y);
    NEXT;
  L_POW: {
    const double l = *s->x;
    const double r = *s->y;
    acc = s->value = r == 2 ? l * l : r == 3 ? (l * l) * l : std::pow(l, r);
    NEXT;
  }
  L_SQUARE: {
    const double l = *s->x;
    acc = s->value = l * l;
    NEXT;
  }
  L_CUBE: {
    const double l = *s->x;
    acc = s->value = (l * l) * l;
    NEXT;
  }
  L_NEG: acc = s->value = -*s->x; NEXT;
  L_NEG_MUL: acc = s->value = -*s->x * *s->y; NEXT;
  L_MUL_ADD: {
    const double product = *s->x * *s->y;
    acc = s->value = product + *s->z;
    NEXT;
  }
  L_SUB_MUL: {
    const double product = *s->x * *s->y;
    acc = s->value = *s->z - product;
    NEXT;
  }
  L_MUL_SUB: {
    const double product = *s->x * *s->y;
    acc = s->value = product - *s->z;
    NEXT;
  }
  L_NOT: acc = s->value = *s->x == 0 ? 1 : 0; NEXT;
  L_LT: acc = s->value = *s->x < *s->y ? 1 : 0; NEXT;
  L_LE: acc = s->value = *s->x <= *s->y ? 1 : 0; NEXT;
  L_GT: acc = s->value = *s->x > *s->y ? 1 : 0; NEXT;
  L_GE: acc = s->value = *s->x >= *s->y ? 1 : 0; NEXT;
  L_EQ: acc = s->value = *s->x == *s->y ? 1 : 0; NEXT;
  L_NE: acc = s->value = *s->x != *s->y ? 1 : 0; NEXT;
  L_AND: acc = s->value = *s->x != 0 && *s->y != 0 ? 1 : 0; NEXT;
  L_OR: acc = s->value = *s->x != 0 || *s->y != 0 ? 1 : 0; NEXT;
  L_SELECT: acc = s->value = *s->z != 0 ? *s->x : *s->y; NEXT;
  L_EXP:
    if (*s->x > 500) note_line(*s);  // the one argument EXP reports
    acc = s->value = checked_exp(*s->x);
    NEXT;
  L_CALL_DIRECT:
    note_line(*s);
    acc = s->value = s->function(*s->x);
    NEXT;
  L_CALL_ONE:
    note_line(*s);
    acc = s->value = call_builtin(s->node, s->x, 1);
    NEXT;
  L_CALL: {
    note_line(*s);
    const double* const* arguments = flatProgram.arguments.data() + s->first;
    for (int k = 0; k < s->count; ++k) values[k] = *arguments[k];
    acc = s->value = call_builtin(s->node, values, s->count);
    NEXT;
  }
  L_TOO_MANY_ARGUMENTS: acc = s->value = failed_at(*s, "Too many function argument values specified"); NEXT;
  L_READ_ELEMENT:
    note_line(*s);
    acc = s->value = *element_address(*s);
    NEXT;
  L_INVALID_ITEM:
    note_line(*s);
    acc = s->value = invalid_item(s->node);
    NEXT;
  L_ASSIGN_VARIABLE: acc = s->value = *s->place = *s->x; NEXT;
  // The register forms: the operand marked A is the value of the step just
  // run, still in acc, so the result does not wait for a store and a load.
  L_ADD_XA: acc = s->value = acc + *s->y; NEXT;
  L_ADD_YA: acc = s->value = *s->x + acc; NEXT;
  L_SUB_XA: acc = s->value = acc - *s->y; NEXT;
  L_SUB_YA: acc = s->value = *s->x - acc; NEXT;
  L_MUL_XA: acc = s->value = acc * *s->y; NEXT;
  L_MUL_YA: acc = s->value = *s->x * acc; NEXT;
  L_DIV_XA:
    acc = s->value = *s->y == 0 ? failed_at(*s, "Attempted division by zero") : acc / *s->y;
    NEXT;
  L_DIV_YA:
    acc = s->value = acc == 0 ? failed_at(*s, "Attempted division by zero") : *s->x / acc;
    NEXT;
  L_MUL_ADD_XA: {
    const double product = acc * *s->y;
    acc = s->value = product + *s->z;
    NEXT;
  }
  L_MUL_ADD_YA: {
    const double product = *s->x * acc;
    acc = s->value = product + *s->z;
    NEXT;
  }
  L_MUL_ADD_ZA: {
    const double product = *s->x * *s->y;
    acc = s->value = product + acc;
    NEXT;
  }
  L_SQUARE_A: acc = s->value = acc * acc; NEXT;
  L_NEG_A: acc = s->value = -acc; NEXT;
  L_EXP_A:
    if (acc > 500) note_line(*s);
    acc = s->value = checked_exp(acc);
    NEXT;
  L_CALL_DIRECT_A:
    note_line(*s);
    acc = s->value = s->function(acc);
    NEXT;
  L_ASSIGN_VARIABLE_A: acc = s->value = *s->place = acc; NEXT;
  L_MODEL_A:
    store_model_value(*s, acc);
    if (state.stop) goto finished;
    NEXT;
  L_MODEL_AND_STOP_A:
    store_model_value(*s, acc);
    state.stop = true;
    goto finished;
  L_ASSIGN:
  L_ADD_ASSIGN:
  L_SUB_ASSIGN:
  L_MUL_ASSIGN:
  L_DIV_ASSIGN:
  L_PRE_INC:
  L_PRE_DEC:
  L_POST_INC:
  L_POST_DEC:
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
finished:
  // The line belongs to the run alone.
  state.currentLine = nullptr;
  if (!state.modelExecuted && !state.error) runtime_error("FUNCTION statement was not executed.");
  if (observedValueOut != nullptr) *observedValueOut = state.observedValue;
  if (modelValueOut != nullptr) *modelValueOut = state.modelValue;
  return !state.error;

#undef NEXT
}

}  // namespace

void thread_steps(FlatProgram& program) {
  const void* const* handlers = nullptr;
  run_program(0, nullptr, nullptr, nullptr, &handlers);
  for (Step& step : program.steps) step.handler = handlers[step.op];
}

bool run_model(std::int32_t observation, const double* values, double* modelValueOut,
               double* observedValueOut) {
  return run_program(observation, values, modelValueOut, observedValueOut, nullptr);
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

void reset_interpreter() {
  reset_interpreter_state();
  reset_flat_program();
  reset_random();
}
