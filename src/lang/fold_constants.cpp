// fold_constants.cpp - constant folding while compiling.
//
// A second implementation of the operators, and the fold rules of the
// built-in functions' rows: every subtree whose operands are all numbers is
// computed once and becomes a number node.  Division by a constant 0 and the
// domain errors of calls are compile errors here, with messages of their own
// (the rows say which, and where a function checks less or differently than
// at run time).  Calls of RANDOM, PRINTF and RETURN are never folded.
#include "lang/fold_constants.h"

#include <cmath>

#include "functions/builtin_table.h"
#include "lang/expr_node.h"

namespace {

bool is_number(const ExprNode* node) { return node == nullptr || node->kind == NK_CONST; }

// Whether the kind is one the folder computes, and the operands it needs.
bool foldable(const ExprNode* node) {
  switch (node->kind) {
    case NK_NEG:
    case NK_NOT:
      return node->right != nullptr;
    case NK_COND:
      return node->condition != nullptr && node->left != nullptr && node->right != nullptr;
    case NK_ADD: case NK_SUB: case NK_MUL: case NK_DIV: case NK_MOD: case NK_POW:
    case NK_LT: case NK_LE: case NK_GT: case NK_GE: case NK_EQ: case NK_NE:
    case NK_AND: case NK_OR:
      // An operator out of place in the source reaches here without operands;
      // it stays for the evaluator.
      return node->left != nullptr && node->right != nullptr;
    default:
      return false;
  }
}

double compute(ExprNode* node, double l, double r, double c, NodeErrorReport report) {
  switch (node->kind) {
    case NK_ADD: return r + l;
    case NK_SUB: return l - r;
    case NK_MUL: return r * l;
    case NK_DIV:
      if (r == 0) {
        report(node, "Division by zero");
        return 0;
      }
      return l / r;
    case NK_MOD:
      if (r == 0) {
        report(node, "Division by zero");
        return 0;
      }
      return std::fmod(l, r);
    case NK_POW: return r == 2 ? l * l : std::pow(l, r);
    case NK_NEG: return -r;
    case NK_LT: return l < r ? 1 : 0;
    case NK_LE: return l <= r ? 1 : 0;
    case NK_GT: return l > r ? 1 : 0;
    case NK_GE: return l >= r ? 1 : 0;
    case NK_EQ: return l == r ? 1 : 0;
    case NK_NE: return l != r ? 1 : 0;
    case NK_AND: return l != 0 && r != 0 ? 1 : 0;
    case NK_OR: return l != 0 || r != 0 ? 1 : 0;
    case NK_NOT: return r == 0 ? 1 : 0;
    case NK_COND: return c != 0 ? l : r;
    default: return 0;
  }
}

void release(ExprNode*& node) {
  free_tree(node);
  node = nullptr;
}

void release_arguments(ExprNode* call) {
  ExprNode* arg = call->firstArg;
  while (arg != nullptr) {
    ExprNode* rest = arg->nextArg;
    arg->nextArg = nullptr;
    free_tree(arg);
    arg = rest;
  }
  call->firstArg = nullptr;
}

// The compile-time value of a call with its first four argument values, by
// the fold rule of its row; false when the call is not to become a number.
// A compile error leaves the call without its arguments.
bool fold_value(ExprNode* node, const double (&args)[4], NodeErrorReport report, double& value) {
  const BuiltinFunction* row = builtin_of_code(node->function);
  if (row == nullptr || row->fold == nullptr) return false;
  const FoldResult folded = row->fold(args[0], args[1], args[2], args[3]);
  switch (folded.outcome) {
    case FoldOutcome::number:
      value = folded.value;
      return true;
    case FoldOutcome::error:
      report(node, folded.message);
      release_arguments(node);
      return false;
    case FoldOutcome::errorToZero:
      report(node, folded.message);
      value = 0;
      return true;
    case FoldOutcome::keep:
      break;
  }
  return false;
}

}  // namespace

ExprNode* fold_constants(ExprNode* node, NodeErrorReport report) {
  if (node == nullptr) return nullptr;
  switch (node->kind) {
    case NK_VAR:
    case NK_CONST:
    case NK_ELEMENT:
      return node;
    case NK_CALL:
      return fold_call(node, report);
    default:
      break;
  }
  node->left = fold_constants(node->left, report);
  node->right = fold_constants(node->right, report);
  if (node->kind == NK_COND) node->condition = fold_constants(node->condition, report);
  if (!is_number(node->left) || !is_number(node->right) || !is_number(node->condition)) return node;
  if (!foldable(node)) return node;
  double l = node->left != nullptr ? node->left->number : 0;
  double r = node->right != nullptr ? node->right->number : 0;
  double c = node->condition != nullptr ? node->condition->number : 0;
  double value = compute(node, l, r, c, report);
  release(node->left);
  release(node->right);
  release(node->condition);
  node->kind = NK_CONST;
  node->number = value;
  node->height = 1;
  return node;
}

ExprNode* fold_call(ExprNode* node, NodeErrorReport report) {
  if (node->flags & NF_VARYING) return node;
  // Fold each argument in place, keeping the list's order and links.
  bool allNumbers = true;
  ExprNode** link = &node->firstArg;
  while (*link != nullptr) {
    ExprNode* arg = *link;
    ExprNode* rest = arg->nextArg;
    arg->nextArg = nullptr;
    arg = fold_constants(arg, report);
    arg->nextArg = rest;
    *link = arg;
    link = &arg->nextArg;
    if (arg->kind != NK_CONST) allNumbers = false;
  }
  if (!allNumbers) return node;

  double args[4] = {0, 0, 0, 0};
  int count = 0;
  for (const ExprNode* arg = node->firstArg; arg != nullptr && count < 4; arg = arg->nextArg) {
    args[count++] = arg->number;
  }
  double value = 0;
  if (!fold_value(node, args, report, value)) return node;
  release_arguments(node);
  node->kind = NK_CONST;
  node->number = value;
  node->function = 0;
  node->flags = 0;
  node->height = 1;
  return node;
}
