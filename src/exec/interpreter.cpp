// interpreter.cpp - the statement interpreter: one run of the model program.
#include "exec/interpreter.h"

#include <cstddef>

#include "exec/evaluate.h"
#include "exec/interpreter_state.h"
#include "exec/observations.h"
#include "exec/runtime_error.h"
#include "lang/statement_code.h"
#include "lang/symbols.h"
#include "platform/number_format.h"
#include "platform/random.h"
#include "run/run_state.h"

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
  for (int i = 0; i < count; ++i) symbolTable.inputs[i]->value = row != nullptr ? row[i] : 0;
}

void execute_model(const Instruction& instruction) {
  InterpreterState& state = interpreterState;
  const double v = evaluate(instruction.b.node);
  const Symbol* dependent = instruction.a.symbol;
  state.modelValue = v;
  state.observedValue = dependent != nullptr ? dependent->value : 0;
  symbolTable.predicted->value = v;
  symbolTable.residual->value = dependent != nullptr ? dependent->value - v : v;
  state.modelExecuted = true;
}

// The value of an input variable read from its column of the table.
double table_value(const Symbol* input, std::int32_t observation) {
  const double* row = observation_row(observation);
  if (row == nullptr || input->index < 0 || input->index >= symbolTable.inputCount) return 0;
  return row[input->index];
}

}  // namespace

bool run_model(std::int32_t observation, const double* values, double* modelValueOut,
               double* observedValueOut) {
  InterpreterState& state = interpreterState;
  load_inputs(observation, values);
  symbolTable.obs->value = static_cast<double>(observation) + 1;
  state.stop = false;
  state.error = false;
  state.modelExecuted = false;

  static const Instruction stopOnly{};  // OP_STOP: the program when nothing compiled
  const Instruction* pc = runState.program != nullptr ? runState.program : &stopOnly;
  while (!state.error) {
    if (instructionBudget >= 0) {
      if (instructionBudget == 0) {
        state.error = true;
        break;
      }
      --instructionBudget;
    }
    const Instruction& instruction = *pc++;
    switch (instruction.opcode) {
      case OP_JUMP_IF_ZERO:
        if (evaluate(instruction.a.node) == 0) pc = instruction.b.instruction;
        break;
      case OP_JUMP:
        pc = instruction.a.instruction;
        break;
      case OP_LINE:
        state.currentLine = instruction.a.line;
        break;
      case OP_STOP:
        state.stop = true;
        break;
      case OP_EXPR:
        evaluate(instruction.a.node);
        break;
      case OP_MODEL:
        execute_model(instruction);
        break;
      default:
        runtime_error(format_text("Invalid opcode in generated code: %d", static_cast<int>(instruction.opcode)));
        // The line belongs to the run alone, so it goes with it here too.
        state.currentLine = nullptr;
        return false;
    }
    if (state.stop) break;
  }

  state.currentLine = nullptr;
  if (!state.modelExecuted && !state.error) runtime_error("FUNCTION statement was not executed.");
  if (observedValueOut != nullptr) *observedValueOut = state.observedValue;
  if (modelValueOut != nullptr) *modelValueOut = state.modelValue;
  return !state.error;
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
  reset_random();
}
