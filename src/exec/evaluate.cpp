// evaluate.cpp - the run-time evaluator of expression trees.
//
// The innermost loop of every fit runs through here once per operator per
// observation, so numbers and variables are read in place without a call,
// operand values live in the evaluating call's locals, and nothing is
// allocated; only the error reports build texts.
#include "exec/evaluate.h"

#include <cmath>
#include <cstdint>

#include "exec/call_builtin.h"
#include "exec/runtime_error.h"
#include "lang/expr_node.h"
#include "lang/symbols.h"
#include "platform/number_format.h"
#include "run/messages.h"

namespace {

// An operand; an absent slot counts as 0.  Assignment targets never come
// here: the operators that have one take its address instead.
inline double operand_value(const ExprNode* node) {
  if (node == nullptr) return 0;
  if (node->kind == NK_CONST) return node->number;
  if (node->kind == NK_VAR) return node->symbol->value;
  return evaluate(node);
}

// Reports out of line, so that the operators' own path stays small.
[[gnu::noinline, gnu::cold]] double failed(const char* message) {
  runtime_error(message);
  return 0;
}

[[gnu::noinline, gnu::cold]] double invalid_item(const ExprNode* node) {
  write_screen_note(format_text("op = %d\n", static_cast<int>(node->kind)));
  runtime_error("Invalid item in expression tree");
  return 0;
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

double* element_address(const ExprNode* node) {
  Symbol* array = node->symbol;
  const ExprNode* subscript = node->right;
  std::size_t slot = 0;
  if (array->dims == 2 && subscript != nullptr && subscript->kind == NK_COMMA) {
    // Both subscripts are evaluated before either is checked, row first.
    const double row = operand_value(subscript->left);
    const double column = operand_value(subscript->right);
    const std::int32_t i = subscript_index(row, array->dim1, array);
    const std::int32_t j = subscript_index(column, array->dim2, array);
    slot = static_cast<std::size_t>(i) * static_cast<std::size_t>(array->dim2) + static_cast<std::size_t>(j);
  } else {
    slot = static_cast<std::size_t>(subscript_index(operand_value(subscript), array->dim1, array));
  }
  // The declaration sizes the storage from the extents; the test only keeps
  // a symbol without storage from being read outside it.
  if (slot >= array->elements.size()) return &array->value;
  return &array->elements[slot];
}

}  // namespace

double* lvalue_address(const ExprNode* node) {
  if (node != nullptr && node->symbol != nullptr) {
    if (node->kind == NK_VAR) return &node->symbol->value;
    if (node->kind == NK_ELEMENT) return element_address(node);
  }
  failed("Invalid token type for lvalue");
  return nullptr;
}

// Each operator reads its own operands, left first, so that a node costs
// one dispatch.  The commonest operators are tested before the switch,
// whose jump table is the dearer branch to predict.  An assignment's left
// operand is its target, which is never read as a value.
double evaluate(const ExprNode* node) {
  if (node == nullptr) return 0;
  double l = 0;
  double r = 0;
  double* target = nullptr;
  const ExprKind kind = node->kind;
  if (kind == NK_MUL) {
    l = operand_value(node->left);
    return operand_value(node->right) * l;
  }
  if (kind == NK_ADD) {
    l = operand_value(node->left);
    return operand_value(node->right) + l;
  }
  if (kind == NK_SUB) {
    l = operand_value(node->left);
    return l - operand_value(node->right);
  }
  switch (kind) {
    case NK_CONST:
      return node->number;
    case NK_VAR:
      return node->symbol->value;
    case NK_CALL:
      return call_builtin(node);
    case NK_ELEMENT:
      // Read through the address, so the subscripts are evaluated once.
      return *element_address(node);
    case NK_DIV:
      l = operand_value(node->left);
      r = operand_value(node->right);
      if (r == 0) return failed("Attempted division by zero");
      return l / r;
    case NK_MOD:
      l = operand_value(node->left);
      r = operand_value(node->right);
      if (r == 0) return failed("Modulo 0 attempted");
      return std::fmod(l, r);
    case NK_POW:
      l = operand_value(node->left);
      r = operand_value(node->right);
      if (r == 2) return l * l;
      if (r == 3) return (l * l) * l;
      return std::pow(l, r);
    case NK_COMMA:
      operand_value(node->left);
      return operand_value(node->right);
    case NK_NEG:
      operand_value(node->left);
      return -operand_value(node->right);
    case NK_END:
      return 0;
    case NK_LT:
      l = operand_value(node->left);
      return l < operand_value(node->right) ? 1 : 0;
    case NK_LE:
      l = operand_value(node->left);
      return l <= operand_value(node->right) ? 1 : 0;
    case NK_GT:
      l = operand_value(node->left);
      return l > operand_value(node->right) ? 1 : 0;
    case NK_GE:
      l = operand_value(node->left);
      return l >= operand_value(node->right) ? 1 : 0;
    case NK_EQ:
      l = operand_value(node->left);
      return l == operand_value(node->right) ? 1 : 0;
    case NK_NE:
      l = operand_value(node->left);
      return l != operand_value(node->right) ? 1 : 0;
    case NK_AND:
      l = operand_value(node->left);
      r = operand_value(node->right);
      return l != 0 && r != 0 ? 1 : 0;
    case NK_OR:
      l = operand_value(node->left);
      r = operand_value(node->right);
      return l != 0 || r != 0 ? 1 : 0;
    case NK_NOT:
      operand_value(node->left);
      return operand_value(node->right) == 0 ? 1 : 0;
    case NK_COND:
      // Both branches, then the condition.
      l = operand_value(node->left);
      r = operand_value(node->right);
      return operand_value(node->condition) != 0 ? l : r;
    case NK_ASSIGN:
      r = operand_value(node->right);
      target = lvalue_address(node->left);
      if (target == nullptr) return 0;
      *target = r;
      return r;
    case NK_ADD_ASSIGN:
      r = operand_value(node->right);
      target = lvalue_address(node->left);
      if (target == nullptr) return 0;
      *target = r + *target;
      return *target;
    case NK_MUL_ASSIGN:
      r = operand_value(node->right);
      target = lvalue_address(node->left);
      if (target == nullptr) return 0;
      *target = r * *target;
      return *target;
    case NK_DIV_ASSIGN:
      r = operand_value(node->right);
      // The target's subscripts are evaluated even when the division fails.
      target = lvalue_address(node->left);
      if (r == 0) return failed("Attempted division by zero");
      if (target == nullptr) return 0;
      *target = *target / r;
      return *target;
    case NK_SUB_ASSIGN:
      r = operand_value(node->right);
      target = lvalue_address(node->left);
      if (target == nullptr) return 0;
      *target = *target - r;
      return *target;
    case NK_PRE_INC:
      operand_value(node->right);
      target = lvalue_address(node->left);
      if (target == nullptr) return 0;
      *target = *target + 1;
      return *target;
    case NK_PRE_DEC:
      operand_value(node->right);
      target = lvalue_address(node->left);
      if (target == nullptr) return 0;
      *target = *target - 1;
      return *target;
    case NK_POST_INC:
      operand_value(node->right);
      target = lvalue_address(node->left);
      if (target == nullptr) return 0;
      l = *target;
      *target = l + 1;
      return l;
    case NK_POST_DEC:
      operand_value(node->right);
      target = lvalue_address(node->left);
      if (target == nullptr) return 0;
      l = *target;
      *target = l - 1;
      return l;
    default:
      operand_value(node->left);
      operand_value(node->right);
      return invalid_item(node);
  }
}
