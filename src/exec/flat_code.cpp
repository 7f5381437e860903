// flat_code.cpp - translation of the statement code and its trees into steps.
#include "exec/flat_code.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <unordered_map>

#include "exec/call_builtin.h"
#include "functions/builtin_table.h"
#include "lang/expr_node.h"
#include "lang/statement_code.h"
#include "lang/symbols.h"
#include "base/run_state.h"

FlatProgram flatProgram;

namespace {

// Where a value will be when the program runs.  Steps and constants are
// still being appended while the program is translated, so a place is an
// index until the end, when it becomes a pointer.
struct Place {
  enum Kind : std::uint8_t { CONSTANT, STEP, VARIABLE } kind = CONSTANT;
  std::uint32_t index = 0;   // CONSTANT: into the constants; STEP: into the steps
  Symbol* symbol = nullptr;  // VARIABLE
};

constexpr Place ZERO{};  // the constant 0 that every program starts with

struct Operands {
  Place x, y, z;
};

// The state of one translation.
struct Translator {
  FlatProgram& program;
  std::vector<Operands> operands;      // the places of each step's operands, by step
  std::vector<Place> arguments;        // the places of the call arguments, in order
  std::unordered_map<const ExprNode*, bool> assigning;  // whether a subtree assigns, once computed
};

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

std::uint32_t checked_index(std::size_t size) {
  // Four thousand million steps would not fit in memory long before this.
  if (size > UINT32_MAX) end_run(1);
  return static_cast<std::uint32_t>(size);
}

Step& append(Translator& t, StepOp op, Place x = ZERO, Place y = ZERO, Place z = ZERO) {
  t.program.steps.emplace_back();
  t.operands.push_back(Operands{x, y, z});
  Step& step = t.program.steps.back();
  step.op = op;
  return step;
}

Place step_place(const Translator& t) {
  Place p;
  p.kind = Place::STEP;
  p.index = checked_index(t.program.steps.size() - 1);
  return p;
}

Place constant_place(Translator& t, double value) {
  Place p;
  p.kind = Place::CONSTANT;
  p.index = checked_index(t.program.constants.size());
  t.program.constants.push_back(value);
  return p;
}

// Whether evaluating the subtree may store into a variable or an element.
bool assigns(Translator& t, const ExprNode* node) {
  if (node == nullptr) return false;
  if (auto known = t.assigning.find(node); known != t.assigning.end()) return known->second;
  bool result = false;
  switch (node->kind) {
    case NK_ASSIGN: case NK_ADD_ASSIGN: case NK_SUB_ASSIGN: case NK_MUL_ASSIGN: case NK_DIV_ASSIGN:
    case NK_PRE_INC: case NK_PRE_DEC: case NK_POST_INC: case NK_POST_DEC:
      result = true;
      break;
    default:
      result = assigns(t, node->left) || assigns(t, node->right) || assigns(t, node->condition);
      for (const ExprNode* arg = node->firstArg; arg != nullptr && !result; arg = arg->nextArg) {
        result = assigns(t, arg);
      }
      break;
  }
  t.assigning[node] = result;
  return result;
}

// A variable read in place is copied now when something evaluated after it,
// but before its reader runs, may assign to it.
Place settled(Translator& t, Place p, bool laterAssigns) {
  if (p.kind != Place::VARIABLE || !laterAssigns) return p;
  append(t, ST_COPY, p);
  return step_place(t);
}

Place translate(Translator& t, const ExprNode* node);

// An operand: absent slots are 0, numbers and variables are read in place.
Place operand(Translator& t, const ExprNode* node) {
  if (node == nullptr) return ZERO;
  if (node->kind == NK_CONST) return constant_place(t, node->number);
  if (node->kind == NK_VAR) {
    if (node->symbol == nullptr) return ZERO;
    Place p;
    p.kind = Place::VARIABLE;
    p.symbol = node->symbol;
    return p;
  }
  return translate(t, node);
}

// The operands of a binary operator, left before right.
Operands two_operands(Translator& t, const ExprNode* node) {
  Operands o;
  o.x = operand(t, node->left);
  o.x = settled(t, o.x, assigns(t, node->right));
  o.y = operand(t, node->right);
  return o;
}

bool is_leaf(const ExprNode* node) {
  return node != nullptr && (node->kind == NK_CONST || (node->kind == NK_VAR && node->symbol != nullptr));
}

bool is_product(const ExprNode* node) { return node != nullptr && node->kind == NK_MUL; }

// node is a sum or difference with a product on one side: the product's
// factors become x and y, the other side z.  Everything the step reads in
// place is settled against whatever is evaluated after it and before the step.
Place sum_of_product(Translator& t, const ExprNode* node, StepOp op, bool productOnLeft) {
  const ExprNode* product = productOnLeft ? node->left : node->right;
  Place x, y, z;
  if (productOnLeft) {
    const bool otherAssigns = assigns(t, node->right);
    x = settled(t, operand(t, product->left), assigns(t, product->right) || otherAssigns);
    y = settled(t, operand(t, product->right), otherAssigns);
    z = operand(t, node->right);
  } else {
    z = settled(t, operand(t, node->left), assigns(t, product));
    x = settled(t, operand(t, product->left), assigns(t, product->right));
    y = operand(t, product->right);
  }
  append(t, op, x, y, z);
  return step_place(t);
}

Place binary(Translator& t, const ExprNode* node, StepOp op) {
  // -b * x in one step, as in EXP(-b * x): the sign is taken when the
  // product is formed, which is the same moment unless the right operand
  // assigns.
  const ExprNode* left = node->left;
  if (op == ST_MUL && left != nullptr && left->kind == NK_NEG && left->left == nullptr && is_leaf(left->right) &&
      !assigns(t, node->right)) {
    const Place x = operand(t, left->right);
    const Place y = operand(t, node->right);
    append(t, ST_NEG_MUL, x, y);
    return step_place(t);
  }
  // A product added or subtracted in the same step, as in a + b * x: the
  // product is rounded first, as the two operations would round it.
  if (op == ST_ADD || op == ST_SUB) {
    if (is_product(node->right)) return sum_of_product(t, node, op == ST_ADD ? ST_MUL_ADD : ST_SUB_MUL, false);
    if (is_product(left)) return sum_of_product(t, node, op == ST_ADD ? ST_MUL_ADD : ST_MUL_SUB, true);
  }
  const Operands o = two_operands(t, node);
  append(t, op, o.x, o.y);
  return step_place(t);
}

// An operator with one operand in `right`; `left`, normally empty, is
// evaluated first and its value dropped.
Place unary(Translator& t, const ExprNode* node, StepOp op) {
  operand(t, node->left);
  const Place x = operand(t, node->right);
  append(t, op, x);
  return step_place(t);
}

bool is_constant(const ExprNode* node, double value) {
  return node != nullptr && node->kind == NK_CONST && node->number == value;
}

Place power(Translator& t, const ExprNode* node) {
  // The run squares and cubes by multiplication; a constant exponent lets
  // the step say so once instead of testing the exponent every time.
  if (is_constant(node->right, 2) || is_constant(node->right, 3)) {
    const Place x = operand(t, node->left);
    append(t, node->right->number == 2 ? ST_SQUARE : ST_CUBE, x);
    return step_place(t);
  }
  return binary(t, node, ST_POW);
}

Place conditional(Translator& t, const ExprNode* node) {
  // Both branches, then the condition.
  Operands o;
  o.x = operand(t, node->left);
  o.x = settled(t, o.x, assigns(t, node->right) || assigns(t, node->condition));
  o.y = operand(t, node->right);
  o.y = settled(t, o.y, assigns(t, node->condition));
  o.z = operand(t, node->condition);
  append(t, ST_SELECT, o.x, o.y, o.z);
  return step_place(t);
}

// A call argument: a string literal counts as 0.
Place argument(Translator& t, const ExprNode* arg) {
  if (arg->kind == NK_STRING) return ZERO;
  return operand(t, arg);
}

Place call(Translator& t, const ExprNode* node) {
  std::vector<Place> places;
  int count = 0;
  for (const ExprNode* arg = node->firstArg; arg != nullptr; arg = arg->nextArg) {
    if (count == MAX_CALL_ARGUMENTS) {
      // The arguments past the limit are never evaluated, nor is the function.
      append(t, ST_TOO_MANY_ARGUMENTS);
      return step_place(t);
    }
    // The variables read in place by earlier arguments are copied before
    // an argument that may assign to them; nothing between them and here does.
    if (assigns(t, arg)) {
      for (Place& p : places) p = settled(t, p, true);
    }
    places.push_back(argument(t, arg));
    ++count;
  }
  if (count == 1) {
    if (node->function == FN_EXP) {
      append(t, ST_EXP, places[0]);
      return step_place(t);
    }
    // Every function with a run rule is called through it directly; PRINTF
    // and RETURN need the call node.
    const BuiltinFunction* row = builtin_of_code(node->function);
    if (row != nullptr && row->run != nullptr) {
      append(t, ST_CALL_DIRECT, places[0]).function = row->run;
      return step_place(t);
    }
    Step& step = append(t, ST_CALL_ONE, places[0]);
    step.node = node;
    step.count = 1;
    return step_place(t);
  }
  Step& step = append(t, ST_CALL);
  step.node = node;
  step.count = static_cast<std::uint8_t>(count);
  step.first = checked_index(t.arguments.size());
  for (const Place& p : places) t.arguments.push_back(p);
  return step_place(t);
}

// The subscripts of an element, as places read by the step that uses them;
// `laterAssigns` says whether something evaluated after them may assign.
StepTarget subscripts(Translator& t, const ExprNode* node, Place& y, Place& z, bool laterAssigns) {
  const Symbol* array = node->symbol;
  const ExprNode* subscript = node->right;
  if (array->dims == 2 && subscript != nullptr && subscript->kind == NK_COMMA) {
    // Both subscripts are evaluated before either is checked, row first.
    y = operand(t, subscript->left);
    y = settled(t, y, assigns(t, subscript->right) || laterAssigns);
    z = operand(t, subscript->right);
    z = settled(t, z, laterAssigns);
    return TG_ELEMENT2;
  }
  y = settled(t, operand(t, subscript), laterAssigns);
  return TG_ELEMENT1;
}

Place read_element(Translator& t, const ExprNode* node) {
  Place y, z;
  const StepTarget target = subscripts(t, node, y, z, false);
  Step& step = append(t, ST_READ_ELEMENT, ZERO, y, z);
  step.symbol = node->symbol;
  step.target = target;
  return step_place(t);
}

// An assignment or ++/--: the value (x) first, then the target's subscripts.
Place assignment(Translator& t, const ExprNode* node, StepOp op, bool readsValue) {
  const ExprNode* target = node->left;
  const bool hasSubscripts = target != nullptr && target->kind == NK_ELEMENT && target->symbol != nullptr;
  Place x = operand(t, node->right);
  if (!readsValue) x = ZERO;
  x = settled(t, x, hasSubscripts && assigns(t, target->right));
  Place y, z;
  StepTarget kind = TG_INVALID;
  Symbol* symbol = nullptr;
  if (target != nullptr && target->symbol != nullptr) {
    symbol = target->symbol;
    if (target->kind == NK_VAR) kind = TG_SCALAR;
    if (target->kind == NK_ELEMENT) kind = subscripts(t, target, y, z, false);
  }
  if (op == ST_ASSIGN && kind == TG_SCALAR) op = ST_ASSIGN_VARIABLE;
  Step& step = append(t, op, x, y, z);
  step.target = kind;
  if (kind == TG_SCALAR) {
    step.place = &symbol->value;
  } else {
    step.symbol = symbol;
  }
  return step_place(t);
}

Place invalid_item(Translator& t, const ExprNode* node) {
  operand(t, node->left);
  operand(t, node->right);
  Step& step = append(t, ST_INVALID_ITEM);
  step.node = node;
  return step_place(t);
}

Place translate(Translator& t, const ExprNode* node) {
  switch (node->kind) {
    case NK_CONST:
    case NK_VAR:
      return operand(t, node);
    case NK_CALL: return call(t, node);
    case NK_ELEMENT: return node->symbol != nullptr ? read_element(t, node) : invalid_item(t, node);
    case NK_ADD: return binary(t, node, ST_ADD);
    case NK_SUB: return binary(t, node, ST_SUB);
    case NK_MUL: return binary(t, node, ST_MUL);
    case NK_DIV: return binary(t, node, ST_DIV);
    case NK_MOD: return binary(t, node, ST_MOD);
    case NK_POW: return power(t, node);
    case NK_COMMA:
      operand(t, node->left);
      return operand(t, node->right);
    case NK_NEG: return unary(t, node, ST_NEG);
    case NK_NOT: return unary(t, node, ST_NOT);
    case NK_END: return ZERO;
    case NK_LT: return binary(t, node, ST_LT);
    case NK_LE: return binary(t, node, ST_LE);
    case NK_GT: return binary(t, node, ST_GT);
    case NK_GE: return binary(t, node, ST_GE);
    case NK_EQ: return binary(t, node, ST_EQ);
    case NK_NE: return binary(t, node, ST_NE);
    case NK_AND: return binary(t, node, ST_AND);
    case NK_OR: return binary(t, node, ST_OR);
    case NK_COND: return conditional(t, node);
    case NK_ASSIGN: return assignment(t, node, ST_ASSIGN, true);
    case NK_ADD_ASSIGN: return assignment(t, node, ST_ADD_ASSIGN, true);
    case NK_SUB_ASSIGN: return assignment(t, node, ST_SUB_ASSIGN, true);
    case NK_MUL_ASSIGN: return assignment(t, node, ST_MUL_ASSIGN, true);
    case NK_DIV_ASSIGN: return assignment(t, node, ST_DIV_ASSIGN, true);
    case NK_PRE_INC: return assignment(t, node, ST_PRE_INC, false);
    case NK_PRE_DEC: return assignment(t, node, ST_PRE_DEC, false);
    case NK_POST_INC: return assignment(t, node, ST_POST_INC, false);
    case NK_POST_DEC: return assignment(t, node, ST_POST_DEC, false);
    default: return invalid_item(t, node);
  }
}

// The expression of a statement; the trees of one statement never share
// nodes with another's, so what is known of them can go afterwards.
Place expression(Translator& t, const ExprNode* tree) {
  const Place p = operand(t, tree);
  t.assigning.clear();
  return p;
}

// Gives each step that may report the line of the latest ST_LINE before it
// and leaves the ST_LINE steps out, unless a jump lands between an ST_LINE
// and such a step: then the line is the run's to say, and the ST_LINE steps
// stay while no step knows a line of its own.
void place_lines(Translator& t) {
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
  const auto move_place = [&moved](Place& p) {
    if (p.kind == Place::STEP) p.index = moved[p.index];
  };
  for (Operands& o : t.operands) {
    move_place(o.x);
    move_place(o.y);
    move_place(o.z);
  }
  for (Place& p : t.arguments) move_place(p);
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

void use_register_operands(FlatProgram& program, const Translator& t) {
  for (std::size_t i = 1; i < program.steps.size(); ++i) {
    const Operands& o = t.operands[i];
    const Place* places[3] = {&o.x, &o.y, &o.z};
    for (int which = 0; which < 3; ++which) {
      if (places[which]->kind == Place::STEP && places[which]->index + 1 == i) {
        program.steps[i].op = register_form(program.steps[i].op, which);
      }
    }
  }
}

const double* resolved(FlatProgram& program, const Place& p) {
  switch (p.kind) {
    case Place::CONSTANT: return &program.constants[p.index];
    case Place::STEP: return &program.steps[p.index].value;
    case Place::VARIABLE: return &p.symbol->value;
  }
  return &program.constants[0];
}

}  // namespace

void reset_flat_program() { flatProgram = FlatProgram{}; }

void build_flat_program(const Instruction* program) {
  reset_flat_program();
  flatProgram.source = program;
  flatProgram.constants.push_back(0);
  Translator t{flatProgram, {}, {}, {}};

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
        firstStep.push_back(checked_index(flatProgram.steps.size()));
        switch (ins.opcode) {
          case OP_LINE:
            append(t, ST_LINE).line = ins.a.line;
            break;
          case OP_JUMP:
            // The jump that links a full block to the next one goes where
            // the steps go on anyway.
            if (k == CODE_BLOCK_SLOTS - 1 && b + 1 < codeState.blocks.size() &&
                ins.a.instruction == &codeState.blocks[b + 1][0]) {
              break;
            }
            jumps.emplace_back(flatProgram.steps.size(), ins.a.instruction);
            append(t, ST_JUMP);
            break;
          case OP_JUMP_IF_ZERO: {
            const Place condition = expression(t, ins.a.node);
            jumps.emplace_back(flatProgram.steps.size(), ins.b.instruction);
            append(t, ST_JUMP_IF_ZERO, condition);
            break;
          }
          case OP_STOP:
            append(t, ST_STOP);
            break;
          case OP_EXPR: {
            // Only a statement that may report or RETURN can stop the run.
            const std::size_t start = flatProgram.steps.size();
            expression(t, ins.a.node);
            bool mayStop = false;
            for (std::size_t i = start; i < flatProgram.steps.size() && !mayStop; ++i) {
              mayStop = may_report(flatProgram.steps[i].op);
            }
            if (mayStop) append(t, ST_END_STATEMENT);
            break;
          }
          case OP_MODEL: {
            const Place value = expression(t, ins.b.node);
            append(t, ST_MODEL, value).symbol = ins.a.symbol;
            break;
          }
          default:
            append(t, ST_INVALID_OPCODE).count = static_cast<std::uint8_t>(ins.opcode);
            break;
        }
      }
    }
  }
  // The end: where a jump without a known target goes.
  const std::uint32_t end = checked_index(flatProgram.steps.size());
  append(t, ST_STOP);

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
  for (const Place& p : t.arguments) flatProgram.arguments.push_back(resolved(flatProgram, p));
  use_register_operands(flatProgram, t);
}
