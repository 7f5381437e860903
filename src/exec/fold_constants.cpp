// fold_constants.cpp - constant folding while compiling.
//
// A second implementation of the operators and the built-in functions:
// every subtree whose operands are all numbers is computed once and becomes
// a number node.  Division by a constant 0 and the domain errors of calls are
// compile errors here, with messages of their own, and a few functions check
// less or differently than at run time (ACOS, ASIN, EXP and TAN not at all).
// Calls of RANDOM, PRINTF and RETURN are never folded.
#include "exec/fold_constants.h"

#include <math.h>  // jn and yn are POSIX, outside namespace std

#include <cmath>
#include <cstdint>

#include "exec/call_builtin.h"
#include "exec/special_functions.h"
#include "lang/expr_node.h"
#include "lang/expr_parser.h"

namespace {

constexpr double HALF_PI = 1.5707963267948966;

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

// What folding makes of a call whose arguments are all numbers.
enum FoldOutcome {
  FOLD_NUMBER,  // the call becomes a number node
  FOLD_NONE,    // a compile error: the call stays, without its arguments
  FOLD_KEEP,    // left for run time with its arguments, without a message
};

FoldOutcome fold_error(const ExprNode* node, const char* message) {
  node_error(node, message);
  return FOLD_NONE;
}

// A compile error whose call still becomes the number 0.
FoldOutcome fold_error_to_zero(const ExprNode* node, const char* message, double& value) {
  node_error(node, message);
  value = 0;
  return FOLD_NUMBER;
}

// The compile-time value of a call with the argument values a to d.  Where
// the folder's checks differ from the run's they are here; every other
// function shares its formula with the run.
FoldOutcome fold_value(const ExprNode* node, double a, double b, double c, double d, double& value) {
  switch (node->function) {
    case FN_LN:
      if (a <= 0) return fold_error(node, "Attempt to take log of negative or zero value");
      break;
    case FN_LOG10:
      if (a <= 0) return fold_error(node, "Attempt to take log10 of negative or zero value");
      break;
    case FN_LOG2:
      if (a <= 0) return fold_error(node, "Attempt to take log of negative or zero number");
      break;
    case FN_SQRT:
      if (a < 0) return fold_error(node, "Attempt to take square root of negative number");
      break;
    case FN_GAMMA: {
      if (a < -4 || a > 170) return fold_error(node, "Gamma function argument out of range");
      const double reciprocal = reciprocal_gamma(a);
      if (reciprocal == 0) return fold_error(node, "Gamma function argument out of range");
      value = 1 / reciprocal;
      return FOLD_NUMBER;
    }
    case FN_GAMMAI:
      if (a < -4 || a > 170) return fold_error(node, "Gamma function argument out of range");
      value = reciprocal_gamma(a);
      return FOLD_NUMBER;
    case FN_FAC: {
      // The compile-time range is that of GAMMA, not the run's -5 to 169.
      if (a < -4 || a > 170) return fold_error(node, "Invalid argument to factorial function");
      const double reciprocal = reciprocal_gamma(a + 1);
      if (reciprocal == 0) return fold_error(node, "Invalid argument to inverse gamma function");
      value = 1 / reciprocal;
      return FOLD_NUMBER;
    }
    case FN_SEC: {
      const double cosine = std::cos(angle_to_radians(a));
      if (cosine == 0) return fold_error(node, "Invalid argument to secent function");
      value = 1 / cosine;
      return FOLD_NUMBER;
    }
    case FN_CSC: {
      const double sine = std::sin(angle_to_radians(a));
      if (sine == 0) return fold_error(node, "Invalid argument to cosecant function");
      value = 1 / sine;
      return FOLD_NUMBER;
    }
    case FN_COT: {
      const double x = angle_to_radians(a);
      if (std::fabs(std::fmod(x, HALF_PI)) < 1e-10) {
        value = 0;
        return FOLD_NUMBER;
      }
      const double t = std::tan(x);
      if (t == 0) return fold_error(node, "Invalid argument to cotangent function");
      value = 1 / t;
      return FOLD_NUMBER;
    }
    case FN_Y0:
    case FN_Y1:
      if (a <= 0) return fold_error_to_zero(node, "Argument to Bessel function is negative or zero", value);
      break;
    case FN_JN:
      if (!order_in_range(a)) return FOLD_KEEP;
      value = ::jn(static_cast<int>(a), b);
      return FOLD_NUMBER;
    case FN_YN:
      if (!order_in_range(a)) return FOLD_KEEP;
      if (b <= 0) return fold_error_to_zero(node, "Argument to Bessel function is negative or zero", value);
      value = ::yn(static_cast<int>(a), b);
      return FOLD_NUMBER;
    case FN_CHEBY: {
      // Truncated as written here; the run adds 0.00001 first.
      if (!order_in_range(a)) return FOLD_KEEP;
      const auto n = static_cast<std::int16_t>(a);
      if (n < 0) return FOLD_KEEP;
      value = chebyshev(n, b);
      return FOLD_NUMBER;
    }
    case FN_GAMMALN:
      if (a <= 0) return fold_error_to_zero(node, "Invalid argument to gammln function", value);
      break;
    case FN_BETAI:
      if (a < 0 || a > 1) return fold_error_to_zero(node, "Invalid x value for BETAI function", value);
      if (b <= 0) return fold_error_to_zero(node, "Invalid a argument for BETAI function", value);
      if (c <= 0) return fold_error_to_zero(node, "Invalid b argument for BETAI function", value);
      break;
    default:
      // ACOS, ASIN, EXP and TAN have no compile-time checks at all.
      if (node->function < FN_ACOS || node->function > FN_ROUND) return FOLD_KEEP;
      break;
  }
  value = builtin_shared_value(node->function, a, b, c, d);
  return FOLD_NUMBER;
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
  bool allNumbers = true;
  ExprNode** link = &node->firstArg;
  while (*link != nullptr) {
    ExprNode* arg = *link;
    ExprNode* rest = arg->nextArg;
    arg->nextArg = nullptr;
    arg = fold_constants(arg);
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
  switch (fold_value(node, args[0], args[1], args[2], args[3], value)) {
    case FOLD_KEEP:
      return node;
    case FOLD_NONE:
      release_arguments(node);
      return node;
    case FOLD_NUMBER:
      break;
  }
  release_arguments(node);
  node->kind = NK_CONST;
  node->number = value;
  node->function = 0;
  node->flags = 0;
  node->height = 1;
  return node;
}
