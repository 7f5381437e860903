// translate_tree.cpp - an expression tree into steps, in the order the run
// evaluates it.
#include "exec/translate_tree.h"

#include "exec/call_builtin.h"
#include "functions/builtin_table.h"
#include "lang/expr_node.h"
#include "lang/symbols.h"
#include "base/run_state.h"

std::uint32_t checked_step_index(std::size_t size) {
  // Four thousand million steps would not fit in memory long before this.
  if (size > UINT32_MAX) end_run(1);
  return static_cast<std::uint32_t>(size);
}

Step& append_step(Translation& t, StepOp op, StepPlace x, StepPlace y, StepPlace z) {
  t.program.steps.emplace_back();
  t.operands.push_back(StepOperands{x, y, z});
  Step& step = t.program.steps.back();
  step.op = op;
  return step;
}

StepPlace step_place(const Translation& t) {
  StepPlace p;
  p.kind = StepPlace::STEP;
  p.index = checked_step_index(t.program.steps.size() - 1);
  return p;
}

namespace {

StepPlace constant_place(Translation& t, double value) {
  StepPlace p;
  p.kind = StepPlace::CONSTANT;
  p.index = checked_step_index(t.program.constants.size());
  t.program.constants.push_back(value);
  return p;
}

// Whether evaluating the subtree may store into a variable or an element.
bool assigns(Translation& t, const ExprNode* node) {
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
StepPlace settled(Translation& t, StepPlace p, bool laterAssigns) {
  if (p.kind != StepPlace::VARIABLE || !laterAssigns) return p;
  append_step(t, ST_COPY, p);
  return step_place(t);
}

StepPlace translate(Translation& t, const ExprNode* node);

// An operand: absent slots are 0, numbers and variables are read in place.
StepPlace operand(Translation& t, const ExprNode* node) {
  if (node == nullptr) return ZERO;
  if (node->kind == NK_CONST) return constant_place(t, node->number);
  if (node->kind == NK_VAR) {
    if (node->symbol == nullptr) return ZERO;
    StepPlace p;
    p.kind = StepPlace::VARIABLE;
    p.symbol = node->symbol;
    return p;
  }
  return translate(t, node);
}

// The operands of a binary operator, left before right.
StepOperands two_operands(Translation& t, const ExprNode* node) {
  StepOperands o;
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
StepPlace sum_of_product(Translation& t, const ExprNode* node, StepOp op, bool productOnLeft) {
  const ExprNode* product = productOnLeft ? node->left : node->right;
  StepPlace x, y, z;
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
  append_step(t, op, x, y, z);
  return step_place(t);
}

StepPlace binary(Translation& t, const ExprNode* node, StepOp op) {
  // -b * x in one step, as in EXP(-b * x): the sign is taken when the
  // product is formed, which is the same moment unless the right operand
  // assigns.
  const ExprNode* left = node->left;
  if (op == ST_MUL && left != nullptr && left->kind == NK_NEG && left->left == nullptr && is_leaf(left->right) &&
      !assigns(t, node->right)) {
    const StepPlace x = operand(t, left->right);
    const StepPlace y = operand(t, node->right);
    append_step(t, ST_NEG_MUL, x, y);
    return step_place(t);
  }
  // A product added or subtracted in the same step, as in a + b * x: the
  // product is rounded first, as the two operations would round it.
  if (op == ST_ADD || op == ST_SUB) {
    if (is_product(node->right)) return sum_of_product(t, node, op == ST_ADD ? ST_MUL_ADD : ST_SUB_MUL, false);
    if (is_product(left)) return sum_of_product(t, node, op == ST_ADD ? ST_MUL_ADD : ST_MUL_SUB, true);
  }
  const StepOperands o = two_operands(t, node);
  append_step(t, op, o.x, o.y);
  return step_place(t);
}

// An operator with one operand in `right`; `left`, normally empty, is
// evaluated first and its value dropped.
StepPlace unary(Translation& t, const ExprNode* node, StepOp op) {
  operand(t, node->left);
  const StepPlace x = operand(t, node->right);
  append_step(t, op, x);
  return step_place(t);
}

bool is_constant(const ExprNode* node, double value) {
  return node != nullptr && node->kind == NK_CONST && node->number == value;
}

StepPlace power(Translation& t, const ExprNode* node) {
  // The run squares and cubes by multiplication; a constant exponent lets
  // the step say so once instead of testing the exponent every time.
  if (is_constant(node->right, 2) || is_constant(node->right, 3)) {
    const StepPlace x = operand(t, node->left);
    append_step(t, node->right->number == 2 ? ST_SQUARE : ST_CUBE, x);
    return step_place(t);
  }
  return binary(t, node, ST_POW);
}

StepPlace conditional(Translation& t, const ExprNode* node) {
  // Both branches, then the condition.
  StepOperands o;
  o.x = operand(t, node->left);
  o.x = settled(t, o.x, assigns(t, node->right) || assigns(t, node->condition));
  o.y = operand(t, node->right);
  o.y = settled(t, o.y, assigns(t, node->condition));
  o.z = operand(t, node->condition);
  append_step(t, ST_SELECT, o.x, o.y, o.z);
  return step_place(t);
}

// A call argument: a string literal counts as 0.
StepPlace argument(Translation& t, const ExprNode* arg) {
  if (arg->kind == NK_STRING) return ZERO;
  return operand(t, arg);
}

// Out of line: its own locals would otherwise enlarge the frame of every
// level of the translation's recursion, which a tree as deep as the parser
// allows must fit in the stack (also with the sanitizers' larger frames).
[[gnu::noinline]] StepPlace call(Translation& t, const ExprNode* node) {
  std::vector<StepPlace> places;
  int count = 0;
  for (const ExprNode* arg = node->firstArg; arg != nullptr; arg = arg->nextArg) {
    if (count == MAX_CALL_ARGUMENTS) {
      // The arguments past the limit are never evaluated, nor is the function.
      append_step(t, ST_TOO_MANY_ARGUMENTS);
      return step_place(t);
    }
    // The variables read in place by earlier arguments are copied before
    // an argument that may assign to them; nothing between them and here does.
    if (assigns(t, arg)) {
      for (StepPlace& p : places) p = settled(t, p, true);
    }
    places.push_back(argument(t, arg));
    ++count;
  }
  if (count == 1) {
    if (node->function == FN_EXP) {
      append_step(t, ST_EXP, places[0]);
      return step_place(t);
    }
    // Every function with a run rule is called through it directly; PRINTF
    // and RETURN need the call node.
    const BuiltinFunction* row = builtin_of_code(node->function);
    if (row != nullptr && row->run != nullptr) {
      append_step(t, ST_CALL_DIRECT, places[0]).function = row->run;
      return step_place(t);
    }
    Step& step = append_step(t, ST_CALL_ONE, places[0]);
    step.node = node;
    step.count = 1;
    return step_place(t);
  }
  Step& step = append_step(t, ST_CALL);
  step.node = node;
  step.count = static_cast<std::uint8_t>(count);
  step.first = checked_step_index(t.arguments.size());
  for (const StepPlace& p : places) t.arguments.push_back(p);
  return step_place(t);
}

// The subscripts of an element, as places read by the step that uses them;
// `laterAssigns` says whether something evaluated after them may assign.
StepTarget subscripts(Translation& t, const ExprNode* node, StepPlace& y, StepPlace& z, bool laterAssigns) {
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

StepPlace read_element(Translation& t, const ExprNode* node) {
  StepPlace y, z;
  const StepTarget target = subscripts(t, node, y, z, false);
  Step& step = append_step(t, ST_READ_ELEMENT, ZERO, y, z);
  step.symbol = node->symbol;
  step.target = target;
  return step_place(t);
}

// An assignment or ++/--: the value (x) first, then the target's subscripts.
StepPlace assignment(Translation& t, const ExprNode* node, StepOp op, bool readsValue) {
  const ExprNode* target = node->left;
  const bool hasSubscripts = target != nullptr && target->kind == NK_ELEMENT && target->symbol != nullptr;
  StepPlace x = operand(t, node->right);
  if (!readsValue) x = ZERO;
  x = settled(t, x, hasSubscripts && assigns(t, target->right));
  StepPlace y, z;
  StepTarget kind = TG_INVALID;
  Symbol* symbol = nullptr;
  if (target != nullptr && target->symbol != nullptr) {
    symbol = target->symbol;
    if (target->kind == NK_VAR) kind = TG_SCALAR;
    if (target->kind == NK_ELEMENT) kind = subscripts(t, target, y, z, false);
  }
  if (op == ST_ASSIGN && kind == TG_SCALAR) op = ST_ASSIGN_VARIABLE;
  Step& step = append_step(t, op, x, y, z);
  step.target = kind;
  if (kind == TG_SCALAR) {
    step.place = &symbol->value;
  } else {
    step.symbol = symbol;
  }
  return step_place(t);
}

StepPlace invalid_item(Translation& t, const ExprNode* node) {
  operand(t, node->left);
  operand(t, node->right);
  Step& step = append_step(t, ST_INVALID_ITEM);
  step.node = node;
  return step_place(t);
}

StepPlace translate(Translation& t, const ExprNode* node) {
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

}  // namespace

// The expression of a statement; the trees of one statement never share
// nodes with another's, so what is known of them can go afterwards.
StepPlace translate_expression(Translation& t, const ExprNode* tree) {
  const StepPlace p = operand(t, tree);
  t.assigning.clear();
  return p;
}
