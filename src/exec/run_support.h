// run_support.h - the pieces of a run of the model that the plain run and
// the run with derivatives share: loading the inputs, the reports, the
// subscripts and the places a step stores into, the model statement's
// stores and the instruction budget.
//
// Only the interpreters (the plain run, the run with derivatives and the
// straight run across a block) include this file.  Its functions have internal
// linkage, as they had inside the plain interpreter, so that each run is
// compiled around them exactly as before.
#pragma once

#include <cstddef>
#include <cstdint>

#include "exec/flat_steps.h"
#include "exec/interpreter_state.h"
#include "exec/observations.h"
#include "exec/runtime_error.h"
#include "lang/expr_node.h"
#include "lang/symbols.h"
#include "platform/number_format.h"
#include "base/messages.h"

// The instruction budget of interpreter.h, for the run with derivatives:
// whether a jump may still be made (a spent budget fails the run), and
// whether the budget is spent already.  The plain run keeps its own inline
// copy of the first.
bool within_instruction_budget();
bool instruction_budget_spent();

namespace {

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

// Reports out of line, so that the operators' own path stays small.
[[gnu::noinline, gnu::cold]] double failed(const char* message) {
  runtime_error(message);
  return 0;
}

// A step that may report makes its line the current one first, when it
// knows it (otherwise the ST_LINE steps keep the current line).
void note_line(const Step& step) {
  if (step.line != nullptr) interpreterState.currentLine = step.line;
}

[[gnu::noinline, gnu::cold]] double failed_at(const Step& step, const char* message) {
  note_line(step);
  return failed(message);
}

// The value of a run rule's result: 0 after the report when a check failed.
double checked(const FunctionResult& result) {
  return result.failure == nullptr ? result.value : failed(result.failure);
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

}  // namespace
