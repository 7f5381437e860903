// fold_constants.cpp - constant folding while compiling.
//
// A second implementation of the operators: every subtree whose operands
// are all numbers is computed once and becomes a number node.  Division by
// a constant 0 is a compile error here, not a run-time one.
#include "exec/fold_constants.h"

#include <cmath>

#include "lang/expr_node.h"
#include "lang/expr_parser.h"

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

double compute(ExprNode* node, double l, double r, double c) {
  switch (node->kind) {
    case NK_ADD: return r + l;
    case NK_SUB: return l - r;
    case NK_MUL: return r * l;
    case NK_DIV:
      if (r == 0) {
        node_error(node, "Division by zero");
        return 0;
      }
      return l / r;
    case NK_MOD:
      if (r == 0) {
        node_error(node, "Division by zero");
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

}  // namespace

ExprNode* fold_constants(ExprNode* node) {
  if (node == nullptr) return nullptr;
  switch (node->kind) {
    case NK_VAR:
    case NK_CONST:
    case NK_ELEMENT:
      return node;
    case NK_CALL:
      return fold_call(node);
    default:
      break;
  }
  node->left = fold_constants(node->left);
  node->right = fold_constants(node->right);
  if (node->kind == NK_COND) node->condition = fold_constants(node->condition);
  if (!is_number(node->left) || !is_number(node->right) || !is_number(node->condition)) return node;
  if (!foldable(node)) return node;
  double l = node->left != nullptr ? node->left->number : 0;
  double r = node->right != nullptr ? node->right->number : 0;
  double c = node->condition != nullptr ? node->condition->number : 0;
  double value = compute(node, l, r, c);
  release(node->left);
  release(node->right);
  release(node->condition);
  node->kind = NK_CONST;
  node->number = value;
  node->height = 1;
  return node;
}

ExprNode* fold_call(ExprNode* node) {
  if (node->flags & NF_VARYING) return node;
  // Fold each argument in place, keeping the list's order and links.
  ExprNode** link = &node->firstArg;
  while (*link != nullptr) {
    ExprNode* arg = *link;
    ExprNode* rest = arg->nextArg;
    arg->nextArg = nullptr;
    arg = fold_constants(arg);
    arg->nextArg = rest;
    *link = arg;
    link = &arg->nextArg;
  }
  return node;
}
