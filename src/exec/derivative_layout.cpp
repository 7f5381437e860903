// derivative_layout.cpp - the derivative blocks of a flat program: which
// values need them, their places in one store, and each step's pointers.
#include "exec/derivative_layout.h"

#include <functional>
#include <unordered_set>

#include "functions/builtin_table.h"
#include "lang/expr_node.h"

namespace {

// Blocks are counted first and placed once the store has its final size,
// so that no pointer into it moves.
struct Plan {
  std::size_t blocks = 0;
  std::unordered_map<const Symbol*, std::size_t> scalars;  // symbol → first block
  std::unordered_map<const Symbol*, std::size_t> arrays;
  std::unordered_map<const double*, const Symbol*> byValue;  // &symbol->value → symbol
  std::unordered_set<const Symbol*> read;    // scalars some step reads
  std::unordered_set<const Symbol*> stored;  // scalars some step stores into
};

void want_scalar(Plan& plan, const Symbol* symbol) {
  if (symbol == nullptr || plan.scalars.count(symbol) != 0) return;
  plan.scalars[symbol] = plan.blocks++;
}

void want_array(Plan& plan, const Symbol* array) {
  if (array == nullptr || plan.arrays.count(array) != 0) return;
  plan.arrays[array] = plan.blocks;
  plan.blocks += array->elements.size();
}

const Symbol* symbol_at(const Plan& plan, const double* place) {
  const auto found = plan.byValue.find(place);
  return found != plan.byValue.end() ? found->second : nullptr;
}

bool within(const double* place, const double* first, std::size_t count) {
  const std::less<const double*> before;
  return count != 0 && !before(place, first) && before(place, first + count);
}

bool is_model(StepOp op) {
  return op == ST_MODEL || op == ST_MODEL_AND_STOP || op == ST_MODEL_A || op == ST_MODEL_AND_STOP_A;
}

bool is_assign_variable(StepOp op) { return op == ST_ASSIGN_VARIABLE || op == ST_ASSIGN_VARIABLE_A; }

// The assignment steps that find their target as they run (ST_ASSIGN to ST_POST_DEC).
bool is_store(StepOp op) { return op >= ST_ASSIGN && op <= ST_POST_DEC && op != ST_ASSIGN_VARIABLE; }

bool stores_into_scalar(const Step& step) {
  return is_assign_variable(step.op) || (is_store(step.op) && step.target == TG_SCALAR);
}

bool stores_into_element(const Step& step) {
  return is_store(step.op) && step.target != TG_SCALAR && step.target != TG_INVALID;
}

// What the run does with each step.  An assignment to a scalar whose own
// value's block nothing reads need not copy into it.  Where the observed
// value's derivatives are always those zeros (every model statement's
// dependent variable holds zeros for good, and no RETURN gives a second
// value with derivatives) and the program reads neither Predicted nor
// Residual, the model statement only copies the model value's.
void choose_forms(DerivativeLayout& layout, const FlatProgram& program) {
  std::unordered_set<const double*> read(layout.arguments.begin(), layout.arguments.end());
  bool observedZero = layout.predicted == nullptr && layout.residual == nullptr;
  for (std::size_t i = 0; i < program.steps.size(); ++i) {
    const StepDerivatives& d = layout.steps[i];
    read.insert({d.x, d.y, d.z});
    const Step& step = program.steps[i];
    if (is_model(step.op) && d.y != layout.zero) observedZero = false;
    if (step.op == ST_CALL && step.node->function == FN_RETURN && step.count >= 2 &&
        layout.arguments[step.first + 1] != layout.zero) {
      observedZero = false;
    }
  }
  for (std::size_t i = 0; i < program.steps.size(); ++i) {
    const StepOp op = program.steps[i].op;
    StepDerivatives& d = layout.steps[i];
    d.op = op;
    if (is_assign_variable(op) && read.count(d.own) == 0) {
      d.op = DF_ASSIGN_VARIABLE_ALONE;
    } else if (observedZero && is_model(op)) {
      d.op = op == ST_MODEL              ? DF_MODEL_ALONE
             : op == ST_MODEL_A          ? DF_MODEL_A_ALONE
             : op == ST_MODEL_AND_STOP   ? DF_MODEL_AND_STOP_ALONE
                                         : DF_MODEL_AND_STOP_A_ALONE;
    }
  }
}

// Steps whose own derivatives are 0 whatever their operands: statements,
// comparisons and logic, PRINTF and RETURN of one argument (ST_CALL_ONE,
// whose RETURN sets the model's derivatives, not its own), and failures.
bool has_no_derivatives(StepOp op) {
  switch (op) {
    case ST_LINE: case ST_JUMP: case ST_JUMP_IF_ZERO: case ST_END_STATEMENT: case ST_STOP:
    case ST_INVALID_OPCODE: case ST_NOT: case ST_LT: case ST_LE: case ST_GT: case ST_GE: case ST_EQ:
    case ST_NE: case ST_AND: case ST_OR: case ST_CALL_ONE: case ST_TOO_MANY_ARGUMENTS: case ST_INVALID_ITEM:
      return true;
    default:
      return false;
  }
}

// Which blocks may ever hold a derivative other than 0, and so which steps
// the run must give derivatives.  Only the parameters' seeds are not 0 to
// begin with; a step's block may be other than 0 when a block it reads may
// be, a store's target when what it stores may be, and Predicted and
// Residual when a model statement's values may be.  A block of an array
// stands for all its elements, and the sink (where the stand-in of an array
// without storage keeps its derivatives) for every element store.  The
// order of the steps plays no part, so a value that reaches an earlier step
// through a loop, or through a variable kept from the run before, is
// followed too; each block is followed once, from a list of the steps that
// read it.
void mark_active_steps(DerivativeLayout& layout, const FlatProgram& program) {
  const std::size_t stepCount = program.steps.size();
  std::unordered_map<const double*, std::vector<std::size_t>> readers;
  for (std::size_t i = 0; i < stepCount; ++i) {
    const Step& step = program.steps[i];
    const StepDerivatives& d = layout.steps[i];
    if (has_no_derivatives(step.op)) continue;
    const auto reads = [&readers, i](const double* block) { readers[block].push_back(i); };
    if (step.op == ST_CALL) {
      if (step.node->function == FN_RETURN) continue;
      for (int k = 0; k < step.count; ++k) reads(layout.arguments[step.first + k]);
      continue;
    }
    reads(d.x);
    reads(d.y);
    reads(d.z);
    if (step.op == ST_READ_ELEMENT || stores_into_element(step)) {
      reads(d.target);
      reads(layout.sink);
    } else if (is_store(step.op)) {
      reads(d.target);
    }
  }

  std::unordered_set<const double*> active;
  std::vector<const double*> pending;
  const auto activate = [&active, &pending](const double* block) {
    if (block != nullptr && active.insert(block).second) pending.push_back(block);
  };
  for (int k = 0; k < symbolTable.parameterCount; ++k) activate(scalar_derivatives(layout, symbolTable.parameters[k]));
  std::vector<bool> own(stepCount, false);
  while (!pending.empty()) {
    const double* block = pending.back();
    pending.pop_back();
    const auto found = readers.find(block);
    if (found == readers.end()) continue;
    for (const std::size_t i : found->second) {
      if (own[i]) continue;
      own[i] = true;
      const Step& step = program.steps[i];
      const StepDerivatives& d = layout.steps[i];
      if (is_model(step.op)) {
        activate(layout.predicted);
        activate(layout.residual);
        continue;
      }
      activate(d.own);
      if (is_assign_variable(step.op) || is_store(step.op)) activate(d.target);
      if (stores_into_element(step)) activate(layout.sink);
    }
  }

  // A model statement and RETURN set the model's derivatives, a store its
  // target's whatever it stores, and an assignment to a scalar with
  // derivatives sets them; the rest need theirs only where they may not be 0.
  for (std::size_t i = 0; i < stepCount; ++i) {
    const Step& step = program.steps[i];
    StepDerivatives& d = layout.steps[i];
    if (is_model(step.op) || is_store(step.op) || (step.op == ST_CALL && step.node->function == FN_RETURN)) {
      d.active = true;
    } else if (is_assign_variable(step.op)) {
      d.active = own[i] || active.count(d.target) != 0;
    } else {
      d.active = own[i];
    }
  }
}

}  // namespace

double* scalar_derivatives(const DerivativeLayout& layout, const Symbol* symbol) {
  const auto found = layout.scalars.find(symbol);
  return found != layout.scalars.end() ? found->second : nullptr;
}

void lay_out_derivatives(DerivativeLayout& layout, const FlatProgram& program, int count) {
  layout = DerivativeLayout{};
  layout.program = &program;
  layout.translation = program.translation;
  layout.count = count;
  const std::size_t p = static_cast<std::size_t>(count);
  const std::size_t stepCount = program.steps.size();

  Plan plan;
  for (const auto& symbol : symbolTable.symbols) plan.byValue[&symbol->value] = symbol.get();
  const std::size_t zeroBlock = plan.blocks++;
  const std::size_t modelBlock = plan.blocks++;
  const std::size_t observedBlock = plan.blocks++;
  const std::size_t sinkBlock = plan.blocks++;
  const std::size_t firstStepBlock = plan.blocks;
  plan.blocks += stepCount;
  // The values a run sets or seeds itself have derivatives whether or not
  // the steps name them.
  for (int k = 0; k < symbolTable.parameterCount; ++k) want_scalar(plan, symbolTable.parameters[k]);
  for (int k = 0; k < symbolTable.inputCount; ++k) want_scalar(plan, symbolTable.inputs[k]);
  for (int k = 0; k < symbolTable.workCount; ++k) {
    if (symbolTable.work[k]->dims == 0) want_scalar(plan, symbolTable.work[k]);
  }
  want_scalar(plan, symbolTable.obs);
  want_scalar(plan, symbolTable.predicted);
  want_scalar(plan, symbolTable.residual);
  for (const Step& step : program.steps) {
    for (const double* operand : {step.x, step.y, step.z}) {
      const Symbol* symbol = symbol_at(plan, operand);
      want_scalar(plan, symbol);
      plan.read.insert(symbol);
    }
    if (stores_into_scalar(step)) {
      want_scalar(plan, symbol_at(plan, step.place));
      plan.stored.insert(symbol_at(plan, step.place));
    } else if (step.op == ST_READ_ELEMENT || stores_into_element(step)) {
      want_array(plan, step.symbol);
    } else if (is_model(step.op)) {
      want_scalar(plan, step.symbol);
    }
  }
  for (const double* argument : program.arguments) {
    want_scalar(plan, symbol_at(plan, argument));
    plan.read.insert(symbol_at(plan, argument));
  }

  // At least one block, so that every pointer is into the store.
  layout.store.assign((plan.blocks > 0 ? plan.blocks : 1) * (p > 0 ? p : 1), 0.0);
  double* const base = layout.store.data();
  const auto block = [base, p](std::size_t index) { return base + index * p; };
  layout.zero = block(zeroBlock);
  layout.model = block(modelBlock);
  layout.observed = block(observedBlock);
  layout.sink = block(sinkBlock);
  for (const auto& [symbol, index] : plan.scalars) layout.scalars[symbol] = block(index);
  for (const auto& [symbol, index] : plan.arrays) layout.arrays[symbol] = block(index);
  // The derivatives of an input variable and of Obs stay 0 unless the
  // program stores into them; those of Predicted and Residual are only
  // kept up where the program reads them.
  const auto stored = [&plan, &layout](const Symbol* symbol) {
    return plan.stored.count(symbol) != 0 ? scalar_derivatives(layout, symbol) : nullptr;
  };
  const auto read = [&plan, &layout](const Symbol* symbol) {
    return plan.read.count(symbol) != 0 ? scalar_derivatives(layout, symbol) : nullptr;
  };
  for (int k = 0; k < symbolTable.inputCount; ++k) {
    if (double* input = stored(symbolTable.inputs[k])) layout.inputs.push_back(input);
  }
  layout.obs = stored(symbolTable.obs);
  layout.predicted = read(symbolTable.predicted);
  layout.residual = read(symbolTable.residual);

  // Whether anything but a reset to 0 writes a scalar's block: the seeds
  // of the parameters, the program's stores, and the model statement's
  // into Predicted and Residual.
  const auto written = [&plan](const Symbol* symbol) {
    for (int k = 0; k < symbolTable.parameterCount; ++k) {
      if (symbolTable.parameters[k] == symbol) return true;
    }
    return plan.stored.count(symbol) != 0 || symbol == symbolTable.predicted || symbol == symbolTable.residual;
  };

  // The derivatives of whatever a step reads through `place`.
  const Step* const steps = program.steps.data();
  const auto of = [&](const double* place) -> const double* {
    if (place == nullptr) return layout.zero;
    if (within(place, program.constants.data(), program.constants.size())) return layout.zero;
    if (stepCount != 0 && !std::less<const void*>{}(place, steps) && std::less<const void*>{}(place, steps + stepCount)) {
      const auto at = static_cast<std::size_t>(reinterpret_cast<const char*>(place) - reinterpret_cast<const char*>(steps)) /
                      sizeof(Step);
      if (&steps[at].value == place) return block(firstStepBlock + at);
    }
    const Symbol* symbol = symbol_at(plan, place);
    double* scalar = symbol != nullptr ? scalar_derivatives(layout, symbol) : nullptr;
    return scalar != nullptr && written(symbol) ? scalar : layout.zero;
  };

  layout.steps.resize(stepCount);
  for (std::size_t i = 0; i < stepCount; ++i) {
    const Step& step = program.steps[i];
    StepDerivatives& d = layout.steps[i];
    d.x = of(step.x);
    d.y = of(step.y);
    d.z = of(step.z);
    d.own = block(firstStepBlock + i);
    if (stores_into_scalar(step)) {
      double* scalar = scalar_derivatives(layout, symbol_at(plan, step.place));
      d.target = scalar != nullptr ? scalar : layout.sink;
    } else if (step.op == ST_READ_ELEMENT || stores_into_element(step)) {
      d.target = step.symbol != nullptr ? layout.arrays[step.symbol] : layout.sink;
    } else if (is_model(step.op)) {
      d.target = scalar_derivatives(layout, step.symbol);
      d.y = d.target != nullptr && written(step.symbol) ? d.target : layout.zero;
    } else if (step.op == ST_CALL_DIRECT || step.op == ST_CALL_DIRECT_A) {
      for (const BuiltinFunction* row : builtin_functions()) {
        if (row->run == step.function) d.rule = row->derivative;
      }
    }
  }
  layout.arguments.reserve(program.arguments.size());
  for (const double* argument : program.arguments) layout.arguments.push_back(of(argument));
  mark_active_steps(layout, program);
  choose_forms(layout, program);
}
