// flat_code.cpp - translation of the statement code into steps: the
// statements in order, their jumps, the lines of the steps that may report,
// the register forms and the places made pointers.
#include "exec/flat_code.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>

#include "exec/translate_tree.h"
#include "lang/statement_code.h"
#include "lang/symbols.h"

FlatProgram flatProgram;

namespace {

// The step operations that may report a run-time error (or RETURN, for
// the calls), and so stop the run.
bool may_report(StepOp op) {
  switch (op) {
    case ST_DIV: case ST_MOD: case ST_CALL: case ST_CALL_ONE: case ST_CALL_DIRECT: case ST_EXP:
    case ST_TOO_MANY_ARGUMENTS: case ST_READ_ELEMENT: case ST_INVALID_ITEM: case ST_INVALID_OPCODE:
    case ST_ASSIGN: case ST_ADD_ASSIGN: case ST_SUB_ASSIGN: case ST_MUL_ASSIGN: case ST_DIV_ASSIGN:
    case ST_PRE_INC: case ST_PRE_DEC: case ST_POST_INC: case ST_POST_DEC:
      return true;
    default:
      return false;
  }
}

// Gives each step that may report the line of the latest ST_LINE before it
// and leaves the ST_LINE steps out, unless a jump lands between an ST_LINE
// and such a step: then the line is the run's to say, and the ST_LINE steps
// stay while no step knows a line of its own.
void place_lines(Translation& t) {
  std::vector<Step>& steps = t.program.steps;
  std::vector<bool> landing(steps.size(), false);
  for (const Step& step : steps) {
    if (step.op == ST_JUMP || step.op == ST_JUMP_IF_ZERO) landing[step.first] = true;
  }
  SourceLine* line = nullptr;  // the line of the latest ST_LINE; at the start none has run
  bool known = true;           // whether every way to here passed that ST_LINE last
  for (std::size_t i = 0; i < steps.size(); ++i) {
    if (steps[i].op == ST_LINE) {
      line = steps[i].line;
      known = true;
      continue;
    }
    if (landing[i]) known = false;
    if (steps[i].op == ST_INVALID_OPCODE) known = false;
    if (!may_report(steps[i].op)) continue;
    if (!known) {
      for (Step& step : steps) {
        if (step.op != ST_LINE) step.line = nullptr;
      }
      return;
    }
    steps[i].line = line;
  }

  // Without the ST_LINE steps: a jump to one goes to the step after it.
  std::vector<std::uint32_t> moved(steps.size());
  std::uint32_t kept = 0;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    moved[i] = kept;
    if (steps[i].op != ST_LINE) ++kept;
  }
  std::size_t to = 0;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    if (steps[i].op == ST_LINE) continue;
    steps[to] = steps[i];
    t.operands[to] = t.operands[i];
    ++to;
  }
  steps.resize(to);
  t.operands.resize(to);
  for (Step& step : steps) {
    if (step.op == ST_JUMP || step.op == ST_JUMP_IF_ZERO) step.first = moved[step.first];
  }
  const auto move_place = [&moved](StepPlace& p) {
    if (p.kind == StepPlace::STEP) p.index = moved[p.index];
  };
  for (StepOperands& o : t.operands) {
    move_place(o.x);
    move_place(o.y);
    move_place(o.z);
  }
  for (StepPlace& p : t.arguments) move_place(p);
}

// The operation that reads the operand in position `which` (0 x, 1 y, 2 z)
// from the step just before; the operation itself where it has no such form.
StepOp register_form(StepOp op, int which) {
  static const StepOp forms[][3] = {
      {ST_ADD, ST_ADD_XA, ST_ADD_YA},          {ST_SUB, ST_SUB_XA, ST_SUB_YA},
      {ST_MUL, ST_MUL_XA, ST_MUL_YA},          {ST_DIV, ST_DIV_XA, ST_DIV_YA},
      {ST_SQUARE, ST_SQUARE_A, ST_SQUARE},     {ST_NEG, ST_NEG_A, ST_NEG},
      {ST_EXP, ST_EXP_A, ST_EXP},              {ST_CALL_DIRECT, ST_CALL_DIRECT_A, ST_CALL_DIRECT},
      {ST_MODEL, ST_MODEL_A, ST_MODEL},        {ST_MODEL_AND_STOP, ST_MODEL_AND_STOP_A, ST_MODEL_AND_STOP},
      {ST_ASSIGN_VARIABLE, ST_ASSIGN_VARIABLE_A, ST_ASSIGN_VARIABLE},
  };
  if (op == ST_MUL_ADD) return which == 0 ? ST_MUL_ADD_XA : which == 1 ? ST_MUL_ADD_YA : ST_MUL_ADD_ZA;
  for (const auto& form : forms) {
    if (form[0] == op && which < 2) return form[which + 1];
  }
  return op;
}

void use_register_operands(FlatProgram& program, const Translation& t) {
  for (std::size_t i = 1; i < program.steps.size(); ++i) {
    const StepOperands& o = t.operands[i];
    const StepPlace* places[3] = {&o.x, &o.y, &o.z};
    for (int which = 0; which < 3; ++which) {
      if (places[which]->kind == StepPlace::STEP && places[which]->index + 1 == i) {
        program.steps[i].op = register_form(program.steps[i].op, which);
      }
    }
  }
}

const double* resolved(FlatProgram& program, const StepPlace& p) {
  switch (p.kind) {
    case StepPlace::CONSTANT: return &program.constants[p.index];
    case StepPlace::STEP: return &program.steps[p.index].value;
    case StepPlace::VARIABLE: return &p.symbol->value;
  }
  return &program.constants[0];
}

}  // namespace

void reset_flat_program() { flatProgram = FlatProgram{}; }

void build_flat_program(const Instruction* program) {
  static std::uint64_t translations = 0;
  reset_flat_program();
  flatProgram.source = program;
  flatProgram.translation = ++translations;
  flatProgram.constants.push_back(0);
  Translation t{flatProgram, {}, {}, {}};

  // Every slot of every block in order, so that the steps of a slot start
  // where its instruction was and a jump finds its target's first step.
  std::map<const Instruction*, std::size_t> blockOf;  // block start → block number
  std::vector<std::uint32_t> firstStep;               // by slot number over all blocks
  std::vector<std::pair<std::size_t, const Instruction*>> jumps;  // step, target
  const bool known = program != nullptr && program == code_start();
  if (known) {
    for (std::size_t b = 0; b < codeState.blocks.size(); ++b) blockOf[&codeState.blocks[b][0]] = b;
    for (std::size_t b = 0; b < codeState.blocks.size(); ++b) {
      for (int k = 0; k < CODE_BLOCK_SLOTS; ++k) {
        const Instruction& ins = codeState.blocks[b][k];
        firstStep.push_back(checked_step_index(flatProgram.steps.size()));
        switch (ins.opcode) {
          case OP_LINE:
            append_step(t, ST_LINE).line = ins.a.line;
            break;
          case OP_JUMP:
            // The jump that links a full block to the next one goes where
            // the steps go on anyway.
            if (k == CODE_BLOCK_SLOTS - 1 && b + 1 < codeState.blocks.size() &&
                ins.a.instruction == &codeState.blocks[b + 1][0]) {
              break;
            }
            jumps.emplace_back(flatProgram.steps.size(), ins.a.instruction);
            append_step(t, ST_JUMP);
            break;
          case OP_JUMP_IF_ZERO: {
            const StepPlace condition = translate_expression(t, ins.a.node);
            jumps.emplace_back(flatProgram.steps.size(), ins.b.instruction);
            append_step(t, ST_JUMP_IF_ZERO, condition);
            break;
          }
          case OP_STOP:
            append_step(t, ST_STOP);
            break;
          case OP_EXPR: {
            // Only a statement that may report or RETURN can stop the run.
            const std::size_t start = flatProgram.steps.size();
            translate_expression(t, ins.a.node);
            bool mayStop = false;
            for (std::size_t i = start; i < flatProgram.steps.size() && !mayStop; ++i) {
              mayStop = may_report(flatProgram.steps[i].op);
            }
            if (mayStop) append_step(t, ST_END_STATEMENT);
            break;
          }
          case OP_MODEL: {
            const StepPlace value = translate_expression(t, ins.b.node);
            append_step(t, ST_MODEL, value).symbol = ins.a.symbol;
            break;
          }
          default:
            append_step(t, ST_INVALID_OPCODE).count = static_cast<std::uint8_t>(ins.opcode);
            break;
        }
      }
    }
  }
  // The end: where a jump without a known target goes.
  const std::uint32_t end = checked_step_index(flatProgram.steps.size());
  append_step(t, ST_STOP);

  for (const auto& [stepIndex, target] : jumps) {
    std::uint32_t to = end;
    auto block = blockOf.upper_bound(target);
    if (target != nullptr && block != blockOf.begin()) {
      --block;
      // Pointers are ordered by std::less, which also holds across blocks.
      const std::less<const Instruction*> before;
      if (!before(target, block->first) && before(target, block->first + CODE_BLOCK_SLOTS)) {
        const auto offset = static_cast<std::size_t>(target - block->first);
        to = firstStep[block->second * CODE_BLOCK_SLOTS + offset];
      }
    }
    flatProgram.steps[stepIndex].first = to;
  }
  place_lines(t);
  // The model statement that ends the program ends the run itself.
  for (std::size_t i = 0; i + 1 < flatProgram.steps.size(); ++i) {
    if (flatProgram.steps[i].op == ST_MODEL && flatProgram.steps[i + 1].op == ST_STOP) {
      flatProgram.steps[i].op = ST_MODEL_AND_STOP;
    }
  }
  // Every step and constant is in place: places become pointers.
  for (std::size_t i = 0; i < flatProgram.steps.size(); ++i) {
    Step& step = flatProgram.steps[i];
    step.x = resolved(flatProgram, t.operands[i].x);
    step.y = resolved(flatProgram, t.operands[i].y);
    step.z = resolved(flatProgram, t.operands[i].z);
  }
  for (const StepPlace& p : t.arguments) flatProgram.arguments.push_back(resolved(flatProgram, p));
  use_register_operands(flatProgram, t);
}
